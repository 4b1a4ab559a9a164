/*
 * Checks gradient evaluation with separate colour and alpha keys, blended or fixed.
 */
#include <gtest/gtest.h>

#include "engine/maths/Gradient.h"

namespace {

using engine::Color;
using engine::Gradient;

TEST(GradientTest, BlendsAndHoldsBetweenKeys) {
    Gradient g;
    // Without keys set, the gradient is opaque white.
    EXPECT_EQ(g.Evaluate(0.3f), Color(1, 1, 1, 1));
    // Colour and alpha have their own times: at 0.1 the colour is still held at red while alpha
    // has already fallen to 0.9.
    g.SetKeys({{Color(1, 0, 0, 1), 0.25f}, {Color(0, 0, 1, 1), 0.75f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
    struct Case {
        float time;
        Color blended;
    };
    const Case cases[] = {
        {-1.0f, Color(1, 0, 0, 1)},   {0.1f, Color(1, 0, 0, 0.9f)}, {0.5f, Color(0.5f, 0, 0.5f, 0.5f)},
        {0.9f, Color(0, 0, 1, 0.1f)}, {2.0f, Color(0, 0, 1, 0)},
    };
    for (const Case& c : cases) {
        const Color got = g.Evaluate(c.time);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.blended[i], 1e-5f) << c.time;
    }
    // Fixed mode shows the key a time runs up to.
    g.mode = engine::GradientMode::Fixed;
    // 0.5 lies between the keys at 0.25 and 0.75, so the later one, blue, is shown.
    EXPECT_EQ(glm::vec3(g.Evaluate(0.5f)), glm::vec3(0, 0, 1));
}

}  // namespace
