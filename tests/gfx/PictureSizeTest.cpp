/*
 * Checks that a picture's claimed size is judged from its header, and that a refusal leaves a
 * reason saying what was wrong. The first test hands bytes straight to checkPictureHeader; the
 * second goes through Sprites::addEncoded, where a refusal must also leave no sprite registered.
 */
#include <gtest/gtest.h>

#include <string>

#include "PictureBytes.h"
#include "PictureSize.h"
#include "Sprites.h"

using namespace brunthe;
using namespace brunthe::test;

TEST(PictureSize, HeadersAreJudgedBeforeAnyDecoding) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        const char* why;  // part of the reason when refused
    } cases[] = {
        {"png at the limit", pngClaiming(4096, 4096), true, ""},
        {"png wide and short", pngClaiming(4096, 16), true, ""},
        {"png bomb", pngClaiming(60000, 60000, 4096), false, "60000x60000"},
        {"png one side too long", pngClaiming(4097, 1), false, "beyond"},
        {"png of no pixels", pngClaiming(0, 10), false, "empty"},
        {"png cut short", pngClaiming(10, 10).substr(0, 20), false, "cut short"},
        {"png without IHDR first", [] { auto s = pngClaiming(10, 10); s[12] = 'X'; return s; }(), false, "IHDR"},
        {"jpeg", jpegClaiming(640, 480), true, ""},
        {"jpeg bomb", jpegClaiming(65000, 65000), false, "beyond"},
        {"jpeg without a frame", jpegClaiming(640, 480).substr(0, 20), false, "no frame"},
        {"text", "no picture here", false, "not a PNG or JPEG"},
        {"nothing", "", false, "not a PNG or JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int w = -1, h = -1;
        std::string why;
        EXPECT_EQ(checkPictureHeader(c.bytes, w, h, why), c.ok) << why;
        // The product is taken for accepted headers alone: 4096 * 4096 = 16,777,216 fits an int,
        // while 60000 * 60000 would overflow it.
        if (c.ok) EXPECT_GT(w * h, 0);
        else EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    // The decoded size is bounded too, not only each side.
    int w = 0, h = 0;
    std::string why;
    // Both sides are under 4096, but 2000 * 2000 pixels at four bytes each make 16,000,000 bytes,
    // above the 8u << 20 = 8,388,608 given here.
    EXPECT_FALSE(checkPictureHeader(pngClaiming(2000, 2000), w, h, why, {4096, 8u << 20}));
}

TEST(PictureSize, AnEncodedPictureBeyondTheLimitsIsRefusedWithItsReasonAndNotRegistered) {
    std::string why;
    EXPECT_FALSE(Sprites::addEncoded("bomb", pngClaiming(16384, 16384, 1 << 20), 100, &why));
    EXPECT_NE(why.find("16384x16384"), std::string::npos) << why;
    EXPECT_EQ(Sprites::get("bomb"), nullptr);
    // A header within the limits whose data is junk does not decode either.
    EXPECT_FALSE(Sprites::addEncoded("junk", pngClaiming(64, 64, 64), 100, &why));
    // A reason about decoding, not size, shows that the 64x64 header passed and the refusal came
    // from the later step.
    EXPECT_NE(why.find("does not decode"), std::string::npos) << why;
}
