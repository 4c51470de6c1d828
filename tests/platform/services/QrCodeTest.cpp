#include <gtest/gtest.h>
#include <zbar.h>

#include <string>
#include <vector>

#include "platform/services/QrCode.hpp"

namespace {

using platform::services::QrCode;
using namespace zbar;

// What an independent reader makes of a grey bitmap; empty when it finds no code.
std::string scan(const std::vector<unsigned char>& gray, int side) {
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    // The bytes as they are: the reader would otherwise guess a legacy charset for non-ASCII text.
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, static_cast<unsigned>(side), static_cast<unsigned>(side));
    zbar_image_set_data(image, gray.data(), gray.size(), nullptr);
    std::string out;
    if (zbar_scan_image(scanner, image) > 0) {
        const zbar_symbol_t* symbol = zbar_image_first_symbol(image);
        out.assign(zbar_symbol_get_data(symbol), zbar_symbol_get_data_length(symbol));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return out;
}

// Every `step`-th pixel's red channel: the bitmap as it is drawn at 1/step of its size without interpolation.
std::vector<unsigned char> grayAt(const std::vector<unsigned char>& rgba, int side, int step) {
    std::vector<unsigned char> gray;
    for (int y = 0; y < side; y += step)
        for (int x = 0; x < side; x += step) gray.push_back(rgba[(static_cast<size_t>(y) * side + x) * 4]);
    return gray;
}

TEST(QrCode, DrawnCodesScanBackToTheirTextAtFullAndHalfSize) {
    const std::vector<std::string> texts = {
        "x",
        "mirravel://pair?v=1&relay=wss%3A%2F%2Frelay.example%2Fp&code=7f3a9c0e-55b1-4c2e-a1d4-7b9e0c3f2a11&key=AbCdEf0123",
        "配对 · Ada’s iPhone",
        std::string(1200, 'k'),
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        auto code = QrCode::encode(text);
        ASSERT_TRUE(code);
        const int side = 392;
        auto rgba = code->rgba(side, 2, 2);
        ASSERT_EQ(rgba.size(), size_t(side) * side * 4);
        const int px = code->modulePixels(side, 2, 2);
        ASSERT_GE(px, 2);
        EXPECT_EQ(px % 2, 0) << "whole pixels at half size too";
        // Crisp: only black and white, opaque; a quiet zone of at least two modules all round.
        for (size_t i = 0; i < rgba.size(); i += 4) {
            ASSERT_TRUE(rgba[i] == 0 || rgba[i] == 255);
            ASSERT_EQ(rgba[i + 3], 255);
        }
        const int origin = (side - px * code->width) / 2 / 2 * 2;
        EXPECT_GE(origin, 2 * px);
        for (int x = 0; x < side; ++x) {
            EXPECT_EQ(rgba[(size_t(origin - 1) * side + x) * 4], 255);
            EXPECT_EQ(rgba[(size_t(origin + px * code->width) * side + x) * 4], 255);
        }
        // The top-left finder's dark corner module starts exactly at the origin.
        EXPECT_EQ(rgba[(size_t(origin) * side + origin) * 4], 0);
        EXPECT_EQ(scan(grayAt(rgba, side, 1), side), text);
        EXPECT_EQ(scan(grayAt(rgba, side, 2), side / 2), text);
    }
}

TEST(QrCode, WhatNoCodeHoldsGivesNone) {
    EXPECT_FALSE(QrCode::encode(""));
    EXPECT_FALSE(QrCode::encode(std::string(10 * 1024, 'q'))) << "a 10 KB payload";
    EXPECT_FALSE(QrCode::encode(std::string(2400, 'q'))) << "over version 40 at medium correction";
    auto small = QrCode::encode("hello");
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 21);
    EXPECT_TRUE(small->rgba(20).empty()) << "too small for a pixel a module";
    EXPECT_EQ(small->modulePixels(0), 0);
}

}  // namespace
