// Question lists as a broken or hostile writer might leave them: nothing crashes, the main thread is never held
// by a large file, nothing is written outside run/answers/, and what can be shown is shown.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "main/Questions/QuestionModel.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Log.hpp"
#include "platform/loop/Clock.hpp"
#include "tests/main/Questions/QuestionTestKit.hpp"

namespace mv {
namespace {

using namespace qtest;
namespace files = platform::base;

struct QuestionBadInputTest : ::testing::Test {
    platform::loop::ManualClock clock;
    std::unique_ptr<QuestionModel> store;
    platform::base::Log::Capture log;
    void SetUp() override {
        cleanSupport();
        store = std::make_unique<QuestionModel>();
    }
    void TearDown() override { cleanSupport(); }
    // Polls until a large list decoded off the main thread has come back (each poll itself returns at once).
    void pollUntilDecoded() {
        store->poll();
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (store->decoding() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            clock.advance(0);
        }
        ASSERT_FALSE(store->decoding());
    }
};

TEST_F(QuestionBadInputTest, EmptyTruncatedAndDeepFilesReadAsNoList) {
    writeQuestions(list({question("a")}));
    store->poll();
    ASSERT_EQ(store->open->size(), 1u);
    std::string deep(10000, '[');
    deep += std::string(10000, ']');
    std::string q = dump(question("a"));
    std::string deepInside = "{\"questions\":[" + q.substr(0, q.size() - 1) + ",\"extra\":" + deep + "}]}";
    for (const std::string& bytes : {std::string(), std::string("{\"questions\":[{\"id\":\"a\",\"agent\""), deep,
                                     deepInside, std::string("\xff\xfe{}")}) {
        writeQuestionsRaw(bytes);
        store->poll();
        EXPECT_TRUE(store->open->empty()) << bytes.substr(0, 20);
    }
}

TEST_F(QuestionBadInputTest, DuplicateIdsShowTheFirstRecordOnce) {
    writeQuestions(list({with(question("a"), "question", "first"), question("b"), with(question("a"), "question", "second")}));
    store->poll();
    ASSERT_EQ(ids(store->open.get()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(store->open->front().question, "first");
    EXPECT_TRUE(log.contains("listed again"));
}

TEST_F(QuestionBadInputTest, IdsThatLookLikePathsNeverChooseAFile) {
    const std::string hostile = "../../../../escaped";
    std::set<std::string> before;   // files other tests of this process left
    for (const auto& e : files::walkTree(support())) before.insert(e.relativePath);
    writeQuestions(list({question(hostile), question("/etc/passwd"), question("..")}));
    store->poll();
    ASSERT_EQ(store->open->size(), 3u);
    for (const auto& q : std::vector<QuestionModel::Question>(store->open.get())) ASSERT_TRUE(store->answer(q, "a"));
    store->tomorrow(store->open.get());
    auto tree = files::walkTree(support());
    for (const auto& e : tree) {
        if (!e.info.isRegular) continue;
        const bool known = e.relativePath == "run/questions.json" || e.relativePath == "run/question-morning.json" ||
                           e.relativePath.rfind("run/answers/", 0) == 0 || before.count(e.relativePath);
        EXPECT_TRUE(known) << e.relativePath;
    }
    EXPECT_FALSE(files::exists(files::joinPath(support(), "../escaped")));
    std::set<std::string> answered;
    for (auto& n : answerFiles()) answered.insert(answerFile(n)["id"]);
    EXPECT_EQ(answered, (std::set<std::string>{hostile, "/etc/passwd", ".."}));
}

TEST_F(QuestionBadInputTest, TenThousandOptionsAreKept) {
    Json options = Json::array();
    for (int i = 0; i < 10000; ++i) options.push_back(Json{{"id", "o" + std::to_string(i)}, {"label", "Option " + std::to_string(i)}});
    options[9999]["label"] = "Last (Recommended)";
    writeQuestions(list({with(question("big"), "options", options), question("small")}));
    pollUntilDecoded();
    ASSERT_EQ(store->open->size(), 2u);
    EXPECT_EQ(store->open->front().options.size(), 10000u);
    EXPECT_EQ(store->open->front().options.front().id, "o9999");
    ASSERT_TRUE(store->answer(store->open->front(), "o1+o9999"));
    EXPECT_EQ(answerFile(answerFiles().front())["answer"], "o1+o9999");
}

TEST_F(QuestionBadInputTest, AFiftyMegabyteListIsDecodedOffTheMainThread) {
    // One real question, and one whose details run to 50 MB (the text put together by hand: quicker than a dump).
    std::string huge = dump(question("huge"));
    huge.insert(huge.size() - 1, ",\"details\":\"" + std::string(50 << 20, 'x') + "\"");
    writeQuestionsRaw("{\"questions\":[" + dump(question("a")) + "," + huge + "]}");
    ASSERT_GT(files::stat(QuestionModel::questionsPath()).size, 50 << 20);
    auto started = std::chrono::steady_clock::now();
    store->poll();
    auto pollTook = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(store->decoding());
    // The poll itself only looked at the file: the read and the parse run elsewhere.
    EXPECT_LT(std::chrono::duration<double>(pollTook).count(), 0.5);
    pollUntilDecoded();
    ASSERT_EQ(ids(store->open.get()), (std::vector<std::string>{"a", "huge"}));
    // Polled again unchanged, the list is not decoded again.
    store->poll();
    EXPECT_FALSE(store->decoding());
    // Replaced by a small list while nothing is pending, it is read at once.
    writeQuestions(list({question("b")}));
    store->poll();
    EXPECT_EQ(ids(store->open.get()), std::vector<std::string>{"b"});
}

// A FIFO (or anything else that is no plain file) under any of the store's names would hold a plain open
// for ever: the store passes it over and keeps going.
TEST_F(QuestionBadInputTest, FifosInPlaceOfItsFilesNeverHoldThePoll) {
    writeQuestions(list({question("a")}));
    files::makeDirs(files::dirName(QuestionModel::mirrorStatePath()));
    ASSERT_EQ(::mkfifo(QuestionModel::mirrorStatePath().c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(QuestionModel::morningPath().c_str(), 0600), 0);
    store->poll();
    ASSERT_EQ(ids(store->open.get()), std::vector<std::string>{"a"});
    EXPECT_TRUE(store->morning->empty());

    files::remove(QuestionModel::questionsPath());
    ASSERT_EQ(::mkfifo(QuestionModel::questionsPath().c_str(), 0600), 0);
    store->poll();
    EXPECT_TRUE(store->open->empty());
    EXPECT_FALSE(store->decoding());
}

// The morning marks are read once, on the main thread: a file past what parses at once reads as no marks.
TEST_F(QuestionBadInputTest, AMorningFilePastItsCapReadsAsNoMarks) {
    std::string marks = "{\"a\":4e9";
    for (int i = 0; static_cast<int64_t>(marks.size()) <= QuestionModel::kMorningBytes; ++i)
        marks += ",\"m" + std::to_string(i) + "\":4e9";
    files::makeDirs(files::dirName(QuestionModel::morningPath()));
    files::writeAtomic(QuestionModel::morningPath(), marks + "}");
    writeQuestions(list({question("a")}));
    store->poll();
    EXPECT_TRUE(store->morning->empty());
    EXPECT_NE(store->aside("a"), QuestionModel::Aside::morning);
}

// A mirror state past the size read on the main thread applies no receipts; the folds go on by time.
TEST_F(QuestionBadInputTest, AHugeMirrorStateAppliesNoReceipts) {
    writeQuestions(list({question("a")}));
    store->poll();
    ASSERT_TRUE(store->answer(store->open->front(), "a"));
    Json finals = {{"a", {{"answer_by", "mac"}}}};
    std::string state = dump(Json{{"requestFinals", finals}});
    state.insert(state.size() - 1, ",\"pad\":\"" + std::string(QuestionModel::kBackgroundBytes, 'x') + "\"");
    files::makeDirs(files::dirName(QuestionModel::mirrorStatePath()));
    files::writeAtomic(QuestionModel::mirrorStatePath(), state);
    store->poll();
    ASSERT_EQ(store->folds->size(), 1u);
    EXPECT_FALSE(store->folds->front().handedOver);
    writeMirror(Json{{"requestFinals", finals}});
    store->poll();
    ASSERT_EQ(store->folds->size(), 1u);
    EXPECT_TRUE(store->folds->front().handedOver);
}

// A mirror state of 100,000 receipts (about 3 MB, inside its limit) is parsed on a worker: the poll that finds
// it applies the reading before, and the poll after the parse applies its receipts.
TEST_F(QuestionBadInputTest, AMirrorStateOfManyReceiptsIsParsedOffTheMainThread) {
    writeQuestions(list({question("a")}));
    store->poll();
    ASSERT_TRUE(store->answer(store->open->front(), "a"));
    std::string state = "{\"requestFinals\":{\"a\":{\"answer_by\":\"mac\"}";
    for (int i = 0; i < 100000; ++i) state += ",\"request-" + std::to_string(i) + "\":{\"answer_by\":\"phone\"}";
    state += "}}";
    ASSERT_LT(static_cast<int64_t>(state.size()), QuestionModel::kBackgroundBytes);
    files::makeDirs(files::dirName(QuestionModel::mirrorStatePath()));
    files::writeAtomic(QuestionModel::mirrorStatePath(), state);
    store->poll();
    EXPECT_TRUE(store->decoding()) << "the poll parsed 100,000 receipts itself";
    ASSERT_EQ(store->folds->size(), 1u);
    EXPECT_FALSE(store->folds->front().handedOver);
    pollUntilDecoded();
    store->poll();
    ASSERT_EQ(store->folds->size(), 1u);
    EXPECT_TRUE(store->folds->front().handedOver);
}

}  // namespace
}  // namespace mv
