#include "main/Records/SVGPathParser.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "MirravelUI/State/SVGCommand.hpp"

namespace mv::SVGPathParser {

namespace ui = platform::ui;

namespace {

bool svgIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<std::string> svgTokens(std::string_view d) {
    std::vector<std::string> tokens;
    std::string current;
    auto flush = [&] {
        if (!current.empty()) tokens.push_back(std::move(current));
        current.clear();
    };
    for (char c : d) {
        if (c == 'e' || c == 'E') {
            current += c;   // an exponent
        } else if (svgIsLetter(c)) {
            flush();
            tokens.emplace_back(1, c);
        } else if (c == ' ' || c == ',' || c == '\n' || c == '\t') {
            flush();
        } else if (c == '-') {
            if (!current.empty() && current.back() != 'e' && current.back() != 'E') flush();
            current += c;
        } else {
            current += c;   // digits, the point, a plus sign, anything else (a carriage return included)
        }
    }
    flush();
    return tokens;
}

// Optional sign, digits with an optional point (at least one digit), optional exponent; finite.
std::optional<double> svgNumber(const std::string& t) {
    size_t i = 0, n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        size_t exp = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++exp;
        if (exp == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

bool svgFinite(const ui::Path& p) {
    for (auto& e : p.elements())
        for (auto& pt : e.p)
            if (!std::isfinite(pt.x) || !std::isfinite(pt.y)) return false;
    return true;
}

// The unit circle from theta1 over delta (towards smaller angles when delta < 0) through
// translate(centre) . rotate(phi) . scale(rx, ry), joined to the current point by a line.
void svgAppendArc(ui::Path& path, const SVGCommand::CentreArc& a) {
    ui::Path unit;
    unit.arc({0, 0}, 1, a.theta1, a.theta1 + a.delta, a.delta < 0);
    auto t = ui::Transform::scale(a.rx, a.ry).then(ui::Transform::rotation(a.phi)).then(ui::Transform::translation(a.cx, a.cy));
    for (auto& e : unit.elements()) {
        switch (e.op) {
            case ui::Path::Op::move: path.line(t.apply(e.p[0])); break;
            case ui::Path::Op::line: path.line(t.apply(e.p[0])); break;
            case ui::Path::Op::quad: path.quadCurve(t.apply(e.p[0]), t.apply(e.p[1])); break;
            case ui::Path::Op::cubic: path.curve(t.apply(e.p[0]), t.apply(e.p[1]), t.apply(e.p[2])); break;
            case ui::Path::Op::close: break;
        }
    }
}

}  // namespace

std::optional<ui::Path> parse(std::string_view d, std::string* why) {
    auto fail = [why](std::string text) -> std::optional<ui::Path> {
        if (why) *why = std::move(text);
        return std::nullopt;
    };
    if (d.size() > maxLength) return fail("the path text is longer than " + std::to_string(maxLength) + " bytes");
    auto tokens = svgTokens(d);
    ui::Path path;
    char command = 'M';
    ui::Point current{0, 0}, start{0, 0};
    size_t pos = 0, commands = 0;
    auto operands = [&](size_t count, double* out) -> bool {
        for (size_t k = 0; k < count; ++k) {
            if (pos >= tokens.size()) return false;
            auto v = svgNumber(tokens[pos]);
            if (!v) return false;
            out[k] = *v;
            ++pos;
        }
        return true;
    };
    while (pos < tokens.size()) {
        if (++commands > maxCommands) return fail("more than " + std::to_string(maxCommands) + " commands");
        const std::string& token = tokens[pos];
        if (token.size() == 1 && svgIsLetter(token[0])) {
            command = token[0];
            ++pos;
        }
        bool relative = std::islower(static_cast<unsigned char>(command));
        char upper = char(std::toupper(static_cast<unsigned char>(command)));
        double v[7];
        auto operandFailure = [&] {
            return fail(std::string("the command ") + command + " lacks a number at token " + std::to_string(pos + 1));
        };
        switch (upper) {
            case 'M':
            case 'L': {
                if (!operands(2, v)) return operandFailure();
                ui::Point to = relative ? ui::Point{current.x + v[0], current.y + v[1]} : ui::Point{v[0], v[1]};
                if (upper == 'M') {
                    path.move(to);
                    start = to;
                    command = relative ? 'l' : 'L';
                } else {
                    path.line(to);
                }
                current = to;
                break;
            }
            case 'H':
            case 'V': {
                if (!operands(1, v)) return operandFailure();
                if (upper == 'H')
                    current.x = relative ? current.x + v[0] : v[0];
                else
                    current.y = relative ? current.y + v[0] : v[0];
                path.line(current);
                break;
            }
            case 'A': {
                if (!operands(7, v)) return operandFailure();
                ui::Point to = relative ? ui::Point{current.x + v[5], current.y + v[6]} : ui::Point{v[5], v[6]};
                double rx = std::abs(v[0]), ry = std::abs(v[1]);
                auto arc = SVGCommand::arc(rx, ry, v[2], v[3] != 0, v[4] != 0, to.x, to.y);
                auto centre = rx == 0 || ry == 0 ? std::nullopt : SVGCommand::centreForm(current.x, current.y, arc);
                if (centre)
                    svgAppendArc(path, *centre);
                else
                    path.line(to);   // a zero radius, or the end is the start
                current = to;
                break;
            }
            case 'Z': {
                path.close();
                current = start;
                // A close takes no numbers; anything but a command after it would repeat it without end.
                if (pos < tokens.size() && !(tokens[pos].size() == 1 && svgIsLetter(tokens[pos][0])))
                    return fail(svgNumber(tokens[pos]) ? "a number follows a close-path command"
                                                       : "\"" + tokens[pos].substr(0, 24) + "\" follows a close-path command");
                break;
            }
            default:
                return fail(std::string("the command ") + command + " is not understood");
        }
    }
    if (!svgFinite(path)) return fail("a coordinate is out of range");
    return path;
}

}  // namespace mv::SVGPathParser
