// The main window's remembered size: what the file may hold, how a size fits a monitor, and a
// file that is not ours left alone.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "ui/server/window_size_memory.hpp"

namespace calmora::ui {
namespace {

TEST(WindowSizeMemory, ReadsOnlyAWellFormedSize) {
    struct Case {
        std::string text;
        std::optional<WindowSize> size;
    };
    const std::vector<Case> cases{
        {"1024x700\n", WindowSize{1024, 700}},
        {"1024x700", WindowSize{1024, 700}},
        {"1x1\n", WindowSize{1, 1}},
        {"100000x100000", WindowSize{100000, 100000}},
        {"", std::nullopt},
        {"1024", std::nullopt},
        {"0x700", std::nullopt},
        {"-5x700", std::nullopt},
        {"100001x700", std::nullopt},
        {"99999999999999999999x1", std::nullopt},
        {"1024x700\n\n", std::nullopt},
        {" 1024x700", std::nullopt},
        {"1024x700x5", std::nullopt},
        {"0x0400x300", std::nullopt},
        {std::string("1024\0x700", 9), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_window_size(c.text), c.size) << '"' << c.text << '"';
    EXPECT_EQ(parse_window_size(window_size_text({1280, 720})), (WindowSize{1280, 720}));
}

TEST(WindowSizeMemory, FitsTheWorkAreaAndKeepsTheLeastSizeWhereItFits) {
    struct Case {
        WindowSize size;
        WindowSize area;
        WindowSize fitted;
    };
    const WindowSize least{640, 480};
    const std::vector<Case> cases{
        {{1024, 700}, {1920, 1050}, {1024, 700}},    // fits as it is
        {{3000, 2000}, {1920, 1050}, {1920, 1050}},  // from a larger monitor
        {{3000, 700}, {1366, 738}, {1366, 700}},     // one side too long
        {{200, 100}, {1920, 1050}, {640, 480}},      // smaller than the page is laid out for
        {{200, 100}, {600, 400}, {600, 400}},        // and a monitor smaller still
        {{1024, 700}, {0, 0}, {1024, 700}},          // no work area known
    };
    for (const auto& c : cases) {
        const WindowSize fitted = fit_window_size(c.size, c.area, least);
        EXPECT_EQ(fitted, c.fitted) << c.size.width << "x" << c.size.height << " in " << c.area.width << "x"
                                    << c.area.height << " gave " << fitted.width << "x" << fitted.height;
    }
}

class WindowSizeFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/calmora-window-size-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

    std::filesystem::path folder;
};

TEST_F(WindowSizeFile, KeepsTheSizeBetweenRunsInANewFolder) {
    const auto file = window_size_file(folder / "state" / "calmora");
    EXPECT_EQ(load_window_size(file), std::nullopt) << "nothing kept yet";
    ASSERT_TRUE(save_window_size(file, {1100, 760}));
    EXPECT_EQ(load_window_size(file), (WindowSize{1100, 760}));
    ASSERT_TRUE(save_window_size(file, {900, 640}));
    EXPECT_EQ(load_window_size(file), (WindowSize{900, 640}));
}

TEST_F(WindowSizeFile, IgnoresWhatIsNotASizeFileOfOurs) {
    const auto file = window_size_file(folder);
    // Long: only the bound is read, and the file is refused rather than cut.
    write(file, "1024x700\n" + std::string(1 << 20, ' '));
    EXPECT_EQ(load_window_size(file), std::nullopt);
    // A link in its place is not followed.
    std::filesystem::remove(file);
    write(folder / "elsewhere", "1024x700\n");
    std::filesystem::create_symlink(folder / "elsewhere", file);
    EXPECT_EQ(load_window_size(file), std::nullopt);
    // A pipe would block a plain read for ever; a folder has nothing to read.
    std::filesystem::remove(file);
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(load_window_size(file), std::nullopt);
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_EQ(load_window_size(file), std::nullopt);
}

}  // namespace
}  // namespace calmora::ui
