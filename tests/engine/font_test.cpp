#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/scene/Resources.h"

using namespace engine;

namespace {

// A font file is held to the rules of every other data file: nesting past the cap is refused
// with a reason, a link out of the data is not followed; the shipped font still loads.
TEST(FontTest, DeepOrLinkedOutFilesAreRefusedAndTheShippedOneLoads) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "wm_font_test";
    fs::remove_all(root);
    fs::create_directories(root / "Resources/Fonts");
    std::ofstream(root / "Resources/Fonts/Deep.font.json")
        << R"({"family": "DejaVu Sans", "x": )" << std::string(5000, '[') << std::string(5000, ']')
        << "}";
    std::ofstream(root / "outside.json") << R"({"family": "DejaVu Sans"})";
    fs::create_symlink(root / "outside.json", root / "Resources/Fonts/Linked.font.json");
    const std::string old = Resources::DataRoot();
    Resources::SetDataRoot(root.string());
    EXPECT_EQ(Font::Load("Fonts/Deep"), nullptr);
    EXPECT_TRUE(Log::ContainsError("nested deeper than"));
    EXPECT_EQ(Font::Load("Fonts/Linked"), nullptr);
    EXPECT_TRUE(Log::ContainsError("leads out of"));
    Resources::UnloadAll();
    Resources::SetDataRoot(old);
    fs::remove_all(root);
    const Font* shipped = Font::Load("Fonts/Main");
    ASSERT_NE(shipped, nullptr);
    EXPECT_EQ(shipped->family, "DejaVu Sans");
}

}  // namespace
