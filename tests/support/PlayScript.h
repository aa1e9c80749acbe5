#pragma once
// Playing an input script in the middle of a test, as a player who starts pressing now.
#include <gtest/gtest.h>

#include <string>

#include "engine/headless/HeadlessRunner.h"
#include "engine/headless/InputScript.h"

namespace yw_test {

/// Plays `script` on `run`, its times counted from the run's present, to its end and two frames
/// after (what the last press starts is seen then). A script that does not parse or that fails as it
/// plays fails the test.
inline void PlayFromNow(engine::HeadlessRunner& run, const std::string& script) {
    auto parsed = engine::InputScript::Parse(script, "script");
    ASSERT_TRUE(parsed) << parsed.message();
    engine::InputScript shifted;
    for (engine::InputAction a : parsed->actions()) {
        a.time += run.elapsed();
        shifted.Add(std::move(a));
    }
    run.SetScript(std::move(shifted));
    while (!run.script().finished())
        run.Step();
    run.StepFrames(2);
    ASSERT_TRUE(run.script_fault()) << run.script_fault().message();
}

}  // namespace yw_test
