// Where the core finds its window server: the build folder's layout and an installation's.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/app/context.hpp"
#include "test_support.hpp"

using calmora::app::find_window_server;
using calmora::testing::TemporaryDirectory;
using calmora::testing::write_file;
namespace fs = std::filesystem;

TEST(FindWindowServer, TakesTheOneBesideTheCoreFirstThenTheInstalledOne) {
    struct Case {
        std::string name;
        std::vector<std::string> executables;  // relative to the prefix
        std::vector<std::string> plain_files;  // there, but not executable
        std::string found;                     // relative to the prefix
    };
    // A folder usually carries execute bits too, so "bin/calmora-ui/x", which makes `calmora-ui` a
    // folder, checks that permission bits alone don't decide. When nothing fits, the result is
    // still the path beside the core, though no usable file is there.
    const std::vector<Case> cases = {
        {"build folder", {"bin/calmora-ui"}, {}, "bin/calmora-ui"},
        {"installed", {"libexec/calmora/calmora-ui"}, {}, "libexec/calmora/calmora-ui"},
        {"both: the build folder wins", {"bin/calmora-ui", "libexec/calmora/calmora-ui"}, {}, "bin/calmora-ui"},
        {"not executable beside", {"libexec/calmora/calmora-ui"}, {"bin/calmora-ui"}, "libexec/calmora/calmora-ui"},
        {"a folder of that name beside",
         {"libexec/calmora/calmora-ui", "bin/calmora-ui/x"},
         {},
         "libexec/calmora/calmora-ui"},
        {"none: named beside for the message", {}, {"libexec/calmora/calmora-ui"}, "bin/calmora-ui"},
        {"another program's folder is not searched",
         {"libexec/calmora-ui", "libexec/other/calmora-ui"},
         {},
         "bin/calmora-ui"},
    };
    for (const auto& c : cases) {
        TemporaryDirectory prefix{"calmora-layout"};
        // Made for every case, since the installed layouts put nothing in `bin` and the search
        // still starts from there.
        fs::create_directories(prefix.path() / "bin");
        for (const auto& file : c.plain_files) {
            fs::create_directories((prefix.path() / file).parent_path());
            write_file(prefix.path() / file, "#!/bin/sh\n");
            // Read and write without execute: the file exists but can't be run, so the search has
            // to go on to the next place.
            fs::permissions(prefix.path() / file, fs::perms::owner_read | fs::perms::owner_write);
        }
        for (const auto& file : c.executables) {
            fs::create_directories((prefix.path() / file).parent_path());
            write_file(prefix.path() / file, "#!/bin/sh\n");
            fs::permissions(prefix.path() / file, fs::perms::owner_all);
        }
        // Only the core's own folder is passed in; the installed place is found relative to it, as
        // `../libexec/calmora/calmora-ui`. The case name tells which layout failed.
        EXPECT_EQ(find_window_server(prefix.path() / "bin"), prefix.path() / c.found) << c.name;
    }
}
