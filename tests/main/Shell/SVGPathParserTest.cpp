#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "MirravelUI/State/MirravelSymbol.hpp"
#include "main/Records/BrandSymbol.hpp"
#include "main/Records/SVGPathParser.hpp"
#include "platform/appkit/Testing.hpp"
#include "platform/base/Bundle.hpp"
#include "platform/base/Files.hpp"
#include "platform/base/Places.hpp"

namespace ui = platform::ui;
using mv::SVGPathParser::parse;
using Op = ui::Path::Op;

namespace {
// Each element as op and end point, "M10,20 L30,40 Z".
std::string svgParserTestShape(const ui::Path& p) {
    std::string out;
    for (auto& e : p.elements()) {
        if (!out.empty()) out += ' ';
        char op = e.op == Op::move ? 'M' : e.op == Op::line ? 'L' : e.op == Op::cubic ? 'C' : e.op == Op::quad ? 'Q' : 'Z';
        out += op;
        if (e.op != Op::close) {
            auto num = [](double v) {
                double r = std::round(v * 1000) / 1000;
                if (r == 0) r = 0;   // no "-0"
                char buf[32];
                std::snprintf(buf, sizeof buf, "%g", r);
                return std::string(buf);
            };
            out += num(e.p[0].x) + "," + num(e.p[0].y);
        }
    }
    return out;
}
ui::Point svgParserTestEnd(const ui::Path& p) { return p.elements().back().p[0]; }
}  // namespace

TEST(SVGPathParser, WorkedExamples) {
    struct Case {
        const char* input;
        const char* want;
    } cases[] = {
        {"M10 20 30 40", "M10,20 L30,40"},
        {"10 20 30 40", "M10,20 L30,40"},
        {"m10 20 l5 5", "M10,20 L15,25"},
        {"M0,0L10-10", "M0,0 L10,-10"},
        {"M0 0 H10 V10 H0 Z", "M0,0 L10,0 L10,10 L0,10 Z"},
        {"M1e1 0", "M10,0"},
        {"M1e-1 0", "M0.1,0"},
        {"M1-1", "M1,-1"},
        {"m5 5", "M5,5"},
        {"M0 0 Z M5 5 L6 6", "M0,0 Z M5,5 L6,6"},
        {"M0 0 A0 5 0 0 1 10 0", "M0,0 L10,0"},
        {"M5 5 A4 4 0 1 0 5 5", "M5,5 L5,5"},
        {"M0 0 h5 v5 h-5 z l1 1", "M0,0 L5,0 L5,5 L0,5 Z L1,1"},
        {"M+3 .5 L5. 6", "M3,0.5 L5,6"},
        {"", ""},
        {" ,\n\t ", ""},
    };
    for (auto& c : cases) {
        std::string why;
        auto p = parse(c.input, &why);
        ASSERT_TRUE(p) << c.input << ": " << why;
        EXPECT_EQ(svgParserTestShape(*p), c.want) << c.input;
    }
}

TEST(SVGPathParser, ArcsFollowTheEndpointConversion) {
    auto half = parse("M0 0 A10 10 0 0 1 20 0");
    ASSERT_TRUE(half);
    auto box = half->boundingRect();
    EXPECT_NEAR(box.x, 0, 1e-9);
    EXPECT_NEAR(box.y, -10, 1e-9) << "through (10, -10)";
    EXPECT_NEAR(box.width, 20, 1e-9);
    EXPECT_NEAR(svgParserTestEnd(*half).x, 20, 1e-9);
    bool throughTop = false;
    for (auto& e : half->elements()) throughTop |= std::hypot(e.p[0].x - 10, e.p[0].y + 10) < 1e-9;
    EXPECT_TRUE(throughTop);

    auto small = parse("M0 0 A1 1 0 0 1 10 0");   // radii too small: scaled to a half circle of radius 5
    ASSERT_TRUE(small);
    EXPECT_NEAR(small->boundingRect().y, -5, 1e-9);
    EXPECT_NEAR(small->boundingRect().width, 10, 1e-9);

    auto negative = parse("M0 0 A-10 -10 0 0 1 20 0");   // radii count as their absolute values
    ASSERT_TRUE(negative);
    EXPECT_EQ(svgParserTestShape(*negative), svgParserTestShape(*half));

    auto other = parse("M0 0 A10 10 0 0 0 20 0");   // the other sweep runs below
    ASSERT_TRUE(other);
    EXPECT_NEAR(other->boundingRect().maxY(), 10, 1e-9);

    auto relative = parse("M5 5 a10 10 0 0 1 20 0");
    ASSERT_TRUE(relative);
    EXPECT_NEAR(svgParserTestEnd(*relative).x, 25, 1e-9);
}

TEST(SVGPathParser, RefusesWhatItCannotRead) {
    struct Case {
        const char* input;
        const char* why;   // part of the reason
    } cases[] = {
        {"M0 0 Z 5 5", "number follows"},
        {"M0 0 C1 1 2 2 3 3", "not understood"},
        {"M0 0 Q1 1 2 2", "not understood"},
        {"M0 0 L10", "lacks a number"},
        {"M0.5.5 0", "lacks a number"},
        {"M0 0 A1 1 0 0 1 5", "lacks a number"},
        {"M1e999 0", "lacks a number"},      // out of range
        {"M0 0\r\nL1 1", "lacks a number"},  // a carriage return is not a separator
        {"M-", "lacks a number"},
        {"M0 0 e", "not understood"},   // a lone exponent letter reads as a command
        {"M0 0 Z 0.5.5", "follows a close"},  // would otherwise repeat the close for ever
        {"M 1 2 é", "lacks a number"},
        {"M1e308 0 l1e308 0", "out of range"},   // each number reads, their sum does not
        {"M0 0 h1e308 h1e308", "out of range"},
    };
    for (auto& c : cases) {
        std::string why;
        EXPECT_FALSE(parse(c.input, &why)) << c.input;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.input << ": " << why;
    }
    std::string many = "M0 0";
    for (size_t i = 0; i < mv::SVGPathParser::maxCommands; ++i) many += " L1 1";
    std::string why;
    EXPECT_FALSE(parse(many, &why));
    EXPECT_NE(why.find("commands"), std::string::npos) << why;
    EXPECT_FALSE(parse(std::string(mv::SVGPathParser::maxLength + 1, ' '), &why));
    auto huge = parse("M0 0 A1e300 1e300 0 0 1 1e300 1e300", &why);   // the arc overflows
    if (huge)
        for (auto& e : huge->elements())
            for (auto& pt : e.p) EXPECT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y));
}

TEST(SVGPathParser, RandomBytesNeverCrashOrHang) {
    std::mt19937 rng(20240611);
    const std::string alphabet = "MmLlHhVvAaZzCcQqEe0123456789.+-, \n\t\r";
    std::uniform_int_distribution<int> len(0, 80), pick(0, int(alphabet.size()) - 1), byte(0, 255), coin(0, 3);
    int parsed = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        int n = len(rng);
        bool raw = coin(rng) == 0;
        for (int k = 0; k < n; ++k) text += raw ? char(byte(rng)) : alphabet[size_t(pick(rng))];
        std::string why;
        auto p = parse(text, &why);
        if (p) {
            ++parsed;
            for (auto& e : p->elements())
                for (auto& pt : e.p) ASSERT_TRUE(std::isfinite(pt.x) && std::isfinite(pt.y)) << text;
        } else {
            ASSERT_FALSE(why.empty()) << text;
        }
    }
    EXPECT_GT(parsed, 100) << "the generator reaches paths that read";
}

TEST(BrandSymbol, TheBundlesSymbolReadsAsTheMarksTwoOutlines) {
    auto text = platform::base::readFile(std::string(MV_SOURCE_DIR) + "/resources/symbol.svg");
    ASSERT_TRUE(text);
    auto paths = mv::BrandSymbol::pathsIn(*text);
    ASSERT_EQ(paths.size(), 2u);
    for (auto arc : mv::MirravelSymbol::allArcs) {
        auto want = mv::MirravelSymbol::canvasPath(arc).boundingRect();
        auto got = paths[arc == mv::MirravelSymbol::Arc::outer ? 0 : 1].boundingRect();
        EXPECT_NEAR(got.x, want.x, 0.5);
        EXPECT_NEAR(got.y, want.y, 0.5);
        EXPECT_NEAR(got.width, want.width, 0.5);
        EXPECT_NEAR(got.height, want.height, 0.5);
    }
}

TEST(BrandSymbol, PathElementsThatDoNotParseOrQuoteSinglyAreLeftOut) {
    const char* svg = R"(<svg>
  <path fill="#000" d="M0 0 L10 10"/>
  <path d="M0 0 C1 1 2 2 3 3"/>
  <path d='M5 5 L6 6'/>
  <path id="x" d="M1 1 H4 Z"/>
  <rect d="M9 9 L9 10"/>
</svg>)";
    auto paths = mv::BrandSymbol::pathsIn(svg);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(svgParserTestShape(paths[0]), "M0,0 L10,10");
    EXPECT_EQ(svgParserTestShape(paths[1]), "M1,1 L4,1 Z");
    EXPECT_TRUE(mv::BrandSymbol::pathsIn("").empty());
    EXPECT_TRUE(mv::BrandSymbol::pathsIn("<path d=\"\xff\xfe\"/>").empty());
}

TEST(BrandSymbol, ABundleWithoutTheSymbolGivesNoPaths) {
    auto root = platform::base::Places::userTemp() + "/brand-symbol-bundle";
    platform::base::removeTree(root);
    platform::base::makeDirs(root + "/Contents/Resources");
    platform::base::Bundle::setMainPath(root);
    EXPECT_TRUE(mv::BrandSymbol::load().empty());
    platform::base::writeAtomic(root + "/Contents/Resources/symbol.svg", "<path d=\"M0 0 L1 1\"/>");
    platform::base::Bundle::setMainPath(root);   // a main bundle's files are looked at once
    EXPECT_EQ(mv::BrandSymbol::load().size(), 1u);
    platform::base::Bundle::setMainPath(std::nullopt);
    platform::base::removeTree(root);
}

TEST(BrandSymbol, OnlyTheAlertImageHasTheDotAtTheTopRight) {
    platform::appkit::testing::Stage stage;
    auto plain = mv::BrandSymbol::menuBarImage(false)->render(4);
    auto alert = mv::BrandSymbol::menuBarImage(true)->render(4);
    ASSERT_EQ(plain.width, alert.width);
    ASSERT_EQ(plain.height, alert.height);
    // The dot's centre: 80 canvas units in from the box's right and top edges.
    double s = 16.0 / mv::MirravelSymbol::box.height * 4;
    int x = int((plain.width + mv::MirravelSymbol::box.width * s) / 2 - 80 * s);
    int y = int(80 * s);
    EXPECT_GT(alert.alphaAt(x, y), 200);
    EXPECT_LT(plain.alphaAt(x, y), 60);
}
