#include <gtest/gtest.h>

#include <string>

#include "app/Capp.h"
#include "app/Cchecked_write_file.h"
#include "tests/support/headless_app.h"
#include "tests/support/temp_dir.h"

using namespace irr;

namespace
{
std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(CheckedWriteFile, KeepsTheFirstFailureUpToTheClose)
{
    Ctemp_dir folder;
    {
        Cchecked_write_file file((folder.path() + "/ok.txt").c_str());
        ASSERT_TRUE(file.is_open());
        EXPECT_EQ(file.write("abc", 3), 3);
        EXPECT_EQ(file.getPos(), 3);
        EXPECT_TRUE(file.close());
        EXPECT_EQ(read_file_bytes(folder.path() + "/ok.txt"), "abc");
    }
    {
        Cchecked_write_file file((folder.path() + "/no/such/folder.txt").c_str());
        EXPECT_FALSE(file.is_open());
        EXPECT_EQ(file.error(), "No such file or directory");
        EXPECT_EQ(file.write("abc", 3), 0);
        EXPECT_FALSE(file.close());
    }
#ifdef __linux__
    {
        // Buffered writes succeed; the full disk shows when the buffer goes out.
        Cchecked_write_file file("/dev/full");
        ASSERT_TRUE(file.is_open());
        EXPECT_EQ(file.write("abc", 3), 3);
        EXPECT_FALSE(file.close());
        EXPECT_EQ(file.error(), "No space left on device");
    }
#endif
}

#ifdef __linux__
TEST(TelemetryFile, AFullDiskIsSaidOnceAndTheProgramGoesOn)
{
    Cheadless_app headless;
    headless.app->options.telemetry = "/dev/full";
    ASSERT_TRUE(headless.start_quietly());
    ::testing::internal::CaptureStdout();
    bool running = true;
    for (u32 now = 16; now <= 2000 * 16 && running; now += 16)
        running = headless.step_at(now);
    headless.app.reset();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(running);
    EXPECT_EQ(
        count_of(out, "telemetry: cannot write the telemetry file '/dev/full': No space left on device\n"),
        1u)
        << out;
}
#endif

TEST(TelemetryFile, AFileThatCannotBeCreatedIsSaidAtStartUp)
{
    Cheadless_app headless;
    headless.app->options.telemetry = "no/such/folder/telemetry.csv";
    ::testing::internal::CaptureStdout();
    const bool started = headless.start();
    const bool stepped = started && headless.step_at(16);
    headless.app.reset();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(started) << out;
    EXPECT_TRUE(stepped);
    EXPECT_EQ(count_of(out,
                       "telemetry: cannot write the telemetry file 'no/such/folder/telemetry.csv': "
                       "No such file or directory\n"),
              1u)
        << out;
}
}  // namespace
