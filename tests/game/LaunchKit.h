#pragma once
// Launching the shipped game again inside a test, as a player who quits and starts it anew.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/headless/HeadlessRunner.h"
#include "engine/storage/Settings.h"
#include "engine/ui/EventSystem.h"

namespace yw_test {

/// Ends the run in `run`, if any, closes the settings store and starts the shipped content afresh at
/// `scene`, at frames of 1/64 s: what a launch reads, it reads from the data folder again.
inline void Relaunch(std::unique_ptr<engine::HeadlessRunner>& run, const std::string& scene) {
    run.reset();
    engine::Settings::Close();
    engine::EventSystem::Reset();
    run = std::make_unique<engine::HeadlessRunner>();
    run->frame_duration = 1.0f / 64;
    ASSERT_TRUE(run->OpenContent(YW_CONTENT_DIR));
    engine::Status st = run->LoadScene(scene);
    ASSERT_TRUE(st) << st.message();
}

}  // namespace yw_test
