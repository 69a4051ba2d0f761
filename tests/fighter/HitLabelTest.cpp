// A hit's floating label is in one language: the shown one's body part and blow.
#include <gtest/gtest.h>

#include <string>

#include "Tags.h"
#include "Texts.h"
#include "TypeAttack.h"

using namespace brunthe;

TEST(HitLabel, OneLanguageForEveryPartAndKind) {
    struct Lang {
        const char* code;
        bool cjk;  // the label is written in Chinese characters
    } langs[] = {{"en", false}, {"zh", true}};
    for (const Lang& l : langs) {
        ASSERT_TRUE(Texts::setLanguage(l.code));
        for (const char* part : {tags::kHead, tags::kJudgingHead, tags::kHand, tags::kLeg, tags::kArm, tags::kBody}) {
            // Holds the attack names plus the added BOUNCE. The fill has no bounds check, so more
            // than 30 names need a larger array.
            std::string kinds[31];
            size_t n = 0;
            for (const char* k : kTypeAttackNames) kinds[n++] = k;
            kinds[n++] = "BOUNCE";
            for (size_t i = 0; i < n; ++i) {
                std::string label = hitLabel(part, kinds[i]);
                EXPECT_EQ(label.find("hit."), std::string::npos) << label;
                bool ascii = true;
                // Read as unsigned, since bytes of Chinese characters could be negative as plain
                // char and pass for ASCII. One such byte is enough to mark the label as Chinese.
                for (unsigned char c : label) ascii = ascii && c < 0x80;
                EXPECT_EQ(ascii, !l.cjk) << l.code << ": " << label;
            }
        }
    }
    Texts::setLanguage("zh");
    EXPECT_EQ(hitLabel(tags::kHead, "KICK"), "头部 踢");
    Texts::setLanguage("en");
    // The kind may arrive under a Chinese name; the language set decides the label, not the name
    // passed in.
    EXPECT_EQ(hitLabel(tags::kHead, "刀砍"), "HEAD SLASH");
    Texts::setLanguage("zh");
}
