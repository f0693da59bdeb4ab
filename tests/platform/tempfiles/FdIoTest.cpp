// Whole writes and chunked reads on a descriptor: a file larger than one chunk comes back whole, a
// reader that stops early ends the reading without a failure, and a descriptor that cannot do the
// work reports it.
#include "platform/tempfiles/FdIo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 23);
    return s;
}

class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
    ~Pipe() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    int Read() const { return fds_[0]; }
    int Write() const { return fds_[1]; }
    void CloseWrite() { ::close(fds_[1]), fds_[1] = -1; }

private:
    int fds_[2] = {-1, -1};
};

TEST(FdIo, WhatIsWrittenIsReadBackWholeOverSeveralChunks) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = ::fileno(file);
    const std::string bytes = Pattern(200'000);  // more than three reads' worth
    ASSERT_TRUE(qv::WriteAll(fd, bytes));
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    std::string back;
    int chunks = 0;
    EXPECT_TRUE(qv::ReadChunks(fd, [&](std::string_view chunk) {
        back.append(chunk);
        return ++chunks > 0;
    }));
    EXPECT_EQ(back, bytes);
    EXPECT_GT(chunks, 1);
    std::fclose(file);
}

TEST(FdIo, AReaderThatStopsEndsTheReadingWithoutAFailure) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const int fd = ::fileno(file);
    ASSERT_TRUE(qv::WriteAll(fd, Pattern(200'000)));
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    int calls = 0;
    std::size_t taken = 0;
    EXPECT_TRUE(qv::ReadChunks(fd, [&](std::string_view chunk) {
        ++calls;
        taken = chunk.size();
        return false;
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(taken)) << "nothing read after the stop";
    std::fclose(file);
}

TEST(FdIo, AnEmptyFileGivesNoChunk) {
    Pipe pipe;
    pipe.CloseWrite();
    int calls = 0;
    EXPECT_TRUE(qv::ReadChunks(pipe.Read(), [&](std::string_view) { return ++calls > 0; }));
    EXPECT_EQ(calls, 0);
}

TEST(FdIo, ADescriptorThatCannotDoTheWorkIsAFailure) {
    Pipe pipe;
    EXPECT_FALSE(qv::ReadChunks(pipe.Write(), [](std::string_view) { return true; }));  // the writing end
    EXPECT_FALSE(qv::WriteAll(pipe.Read(), "x"));                                       // the reading end
    EXPECT_FALSE(qv::ReadChunks(-1, [](std::string_view) { return true; }));
    EXPECT_FALSE(qv::WriteAll(-1, "x"));
}

}  // namespace
