TEST(Build, Runs) { EXPECT_TRUE(true); }
