#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "files/input_file.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace
{
TEST(InputFile, OnlyARegularFileWithinItsCapIsRead)
{
    Ctemp_dir folder;
    folder.write("ten.txt", "0123456789");
    fs::create_directory(folder.path() + "/a folder");
    struct row
    {
        std::string path;
        std::size_t cap;
        input_fault fault;
        std::string text;  // input_fault_text
    } rows[] = {
        {folder.path() + "/ten.txt", 10, input_fault::none, ""},
        {folder.path() + "/ten.txt", 9, input_fault::too_large, "larger than 9 bytes"},
        {folder.path() + "/missing", 10, input_fault::missing, "cannot be read: No such file or directory"},
        {folder.path() + "/a folder", 10, input_fault::not_a_file, "is a folder, not a file"},
#ifndef _WIN32
        {"/dev/zero", 1 << 20, input_fault::not_a_file, "is a character device, not a file"},
#endif
    };
    for (const row& r : rows)
    {
        std::string bytes = "left over", detail;
        const input_fault fault = read_input_file(r.path, r.cap, bytes, detail);
        EXPECT_EQ(fault, r.fault) << r.path;
        EXPECT_EQ(input_fault_text(fault, detail, r.cap), r.text) << r.path;
        EXPECT_EQ(bytes, fault == input_fault::none ? "0123456789" : "") << r.path;
    }
    EXPECT_EQ(input_fault_text(input_fault::too_large, "", 4u << 20), "larger than 4 MiB");
    EXPECT_EQ(input_fault_text(input_fault::too_large, "", 64u << 10), "larger than 64 KiB");
}

#ifndef _WIN32
TEST(InputFile, AFifoThatNobodyWritesIsRefusedWithoutWaiting)
{
    Ctemp_dir folder;
    const std::string fifo = folder.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::future<input_fault> read = std::async(std::launch::async,
                                               [&]
                                               {
                                                   std::string bytes, detail;
                                                   return read_input_file(fifo, 100, bytes, detail);
                                               });
    if (read.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    {
        // It waits for a writer: be one, so that the test ends, and fail.
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        ADD_FAILURE() << "reading a FIFO waited for a writer";
    }
    EXPECT_EQ(read.get(), input_fault::not_a_file);
}
#endif
}  // namespace
