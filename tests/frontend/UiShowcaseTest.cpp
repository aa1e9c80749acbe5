// The UI showcase's input script, played headless by yw-run: its bound button switches the banner on.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/ReadFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace {

const std::string kContent = YW_CONTENT_DIR;

TEST(UiShowcase, TheScriptsClickOnTheButtonSwitchesTheBannerOnForTheNextClick) {
    const yw_test::ProgramResult played =
        yw_test::RunProgram({YW_RUN_TOOL, "--content", kContent, "--scene", "UiShowcase", "--script",
                             kContent + "/scripts/ui.input", "--seconds", "0.5"});
    EXPECT_EQ(played.exit_code, 0) << played.out << played.err;
    EXPECT_NE(played.out.find("scene UiShowcase"), std::string::npos) << played.out;

    // The same script without the button's click: the banner is still off when it is clicked.
    yw_test::TempFolder folder("ui-script");
    std::string script = yw_test::ReadFile(kContent + "/scripts/ui.input");
    const std::size_t show = script.find("at 0.1 click /Canvas/Panel/Show\n");
    ASSERT_NE(show, std::string::npos);
    script.erase(show, std::string("at 0.1 click /Canvas/Panel/Show\n").size());
    const auto without = folder.path() / "without.input";
    std::ofstream(without) << script;
    const yw_test::ProgramResult stopped =
        yw_test::RunProgram({YW_RUN_TOOL, "--content", kContent, "--scene", "UiShowcase", "--script",
                             without.string(), "--seconds", "0.5"});
    EXPECT_EQ(stopped.exit_code, 1);
    EXPECT_NE((stopped.out + stopped.err).find("/Canvas/Banner is inactive"), std::string::npos)
        << stopped.out << stopped.err;
}

}  // namespace
