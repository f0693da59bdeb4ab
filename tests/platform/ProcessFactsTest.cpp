#include "platform/process/ProcessFacts.h"
#include "platform/process/ProcessName.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace qv {
namespace {

// Each rule of the judgement, a row: taken out, its row fails.
TEST(ProcessFacts, ANotedProcessRunsOnlyWhileItsNumberAndStartTimeAgree) {
    struct Row {
        const char* rule;
        process::Seen seen;
        std::uint64_t noted;
        bool runs;
    };
    const Row rows[] = {
        {"no process has the number", {false, true, std::nullopt}, 500, false},
        {"no process has the number, no start noted", {false, true, std::nullopt}, 0, false},
        {"no process has the number, no /proc", {false, false, std::nullopt}, 500, false},
        {"the noted process, started when noted", {true, true, 500}, 500, true},
        {"the number taken by a later process", {true, true, 900}, 500, false},
        {"the process has ended and waits for its parent", {true, true, std::nullopt}, 500, false},
        {"no start noted: a process of the number is taken as running", {true, true, 900}, 0, true},
        {"no /proc: a process of the number is taken as running", {true, false, std::nullopt}, 500, true},
        {"a number of a namespace this process cannot look into is taken as running",
         {false, true, std::nullopt, true}, 500, true},
    };
    for (const Row& row : rows) EXPECT_EQ(process::Judge(row.seen, row.noted), row.runs) << row.rule;
}

// A process's number in its own namespace is the last of its NSpid line, whatever comes before.
TEST(ProcessFacts, TheNumberInItsOwnNamespaceIsTheLastOfItsLine) {
    struct Row {
        const char* status;
        std::optional<pid_t> number;
    };
    const Row rows[] = {
        {"Name:\tx\nPid:\t4242\nNSpid:\t4242\t17\t3\nNSpgid:\t4242\t17\t1\n", 3},
        {"Name:\tx\nNSpid:\t4242\n", 4242},
        {"Name:\tNSpid:\t5\nPid:\t4242\n", std::nullopt},
        {"Name:\tx\nNSpid:\t4242\tx\n", std::nullopt},
        {"Name:\tx\nNSpid:\t4242\t99999999999\n", std::nullopt},
        {"Name:\tx\nNSpid:\t4242", std::nullopt},
        {"Name:\tx\nPid:\t4242\n", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(process::NumberInOwnSpace(row.status), row.number) << row.status;
}

TEST(ProcessFacts, TheStartTimeIsReadPastTheNameOfTheProcess) {
    struct Row {
        const char* stat;
        std::optional<std::uint64_t> start;
    };
    const Row rows[] = {
        {"42 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 777 20", 777},
        {"42 (a) b (c) R 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 778 20", 778},
        {"42 (x) Z 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 777 20", std::nullopt},
        {"42 (x) X 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 777 20", std::nullopt},
        {"42 (x) S 1 2 3", std::nullopt},
        {"42 x S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 777 20", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(process::StartTimeFromStat(row.stat), row.start) << row.stat;
}

// A real process, renamed to a name that looks like fields, keeps its start time; once ended and
// collected it runs no more, and this process runs only under its own start time.
TEST(ProcessFacts, AProcessIsKnownByItsNumberAndStartTime) {
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(go[1]);
        char c;
        (void)!::read(go[0], &c, 1);
        ::prctl(PR_SET_NAME, ") 1 2 3 (x");
        (void)!::write(done[1], "r", 1);
        (void)!::read(go[0], &c, 1);
        ::_exit(0);
    }
    const auto before = process::StartTime(child);
    (void)!::write(go[1], "g", 1);
    char c;
    ASSERT_EQ(::read(done[0], &c, 1), 1);
    const auto after = process::StartTime(child);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(process::IsRunning(child, *before));
    ::close(go[1]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(process::StartTime(child), std::nullopt) << "a process that has ended";
    EXPECT_FALSE(process::IsRunning(child, *before));

    const std::uint64_t own = process::OwnStartTime();
    ASSERT_NE(own, 0u);
    EXPECT_TRUE(process::IsRunning(::getpid(), own));
    EXPECT_FALSE(process::IsRunning(::getpid(), own + 1)) << "another process under this number";
    EXPECT_FALSE(process::IsRunning(0));

    // A child that fork made is a process of its own, started then: its own start time, not the
    // one its parent read (a tick of the clock before, at least).
    ::usleep(20000);
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t forked = ::fork();
    if (forked == 0) {
        const std::uint64_t starts[2] = {process::OwnStartTime(), process::StartTime(::getpid()).value_or(0)};
        (void)!::write(told[1], starts, sizeof starts);
        ::_exit(0);
    }
    std::uint64_t childs[2] = {};
    ASSERT_EQ(::read(told[0], childs, sizeof childs), static_cast<ssize_t>(sizeof childs));
    ::waitpid(forked, nullptr, 0);
    ::close(told[0]);
    ::close(told[1]);
    EXPECT_EQ(childs[0], childs[1]);
}

TEST(ProcessFacts, TheMachinesTagIsSixteenHexDigits) {
    const std::string& tag = process::HostTag();
    ASSERT_EQ(tag.size(), 16u);
    EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(tag, process::HostTagOf(process::HostName(), process::MachineId()));
}

// The tag decides whose temporaries are stale: two machines sharing a folder that got one tag
// would remove each other's live files. Each row is a pair of machines a shorter rule would merge.
TEST(ProcessFacts, TwoMachinesGetTagsOfTheirOwn) {
    struct Machine {
        const char* host;
        const char* id;
    };
    struct Row {
        const char* rule;
        Machine one, other;
    };
    const char* const id = "4c4c4544003910528048b4c04f595031";
    const Row rows[] = {
        {"names that share their first 24 letters", {"kessa-office-workstation-01", id}, {"kessa-office-workstation-02", id}},
        {"names that differ only in signs", {"pc-1", id}, {"pc1", id}},
        {"names without a letter or a digit", {"--", id}, {"__", id}},
        {"one host name, two machines (a clone, a container)", {"pc1", id}, {"pc1", "0d3c8a1e7f2b4d6a9c5e3b1f7a2d4c68"}},
        {"the name's end is not the id's beginning", {"pc1", "a"}, {"pc", "1a"}},
        {"no host name told", {"", id}, {"", "0d3c8a1e7f2b4d6a9c5e3b1f7a2d4c68"}},
    };
    for (const Row& row : rows) {
        const std::string one = process::HostTagOf(row.one.host, row.one.id);
        EXPECT_NE(one, process::HostTagOf(row.other.host, row.other.id)) << row.rule;
        EXPECT_EQ(one, process::HostTagOf(row.one.host, row.one.id)) << row.rule << ": one machine, one tag";
    }
}

}  // namespace
// One table of the names that tell a process, for every reader of them (a run's note and copy, a
// temporary): what the writer spells, and the builds before's names without a namespace; nothing
// that merely begins like one.
TEST(ProcessFacts, AFileNamesItsProcessInOneSpellingAlone) {
    const std::optional<process::NamedProcess> own = process::ReadProcessName(process::FreshProcessName());
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(*own, (process::NamedProcess{process::HostTag(), ::getpid(), process::OwnPidSpace()}));
    EXPECT_NE(process::FreshProcessName(), process::FreshProcessName()) << "each name fresh";
    struct Row {
        const char* name;
        std::optional<process::NamedProcess> told;
    };
    using P = process::NamedProcess;
    const Row rows[] = {
        {"0123456789abcdef-12.4026531836-0123abcd", P{"0123456789abcdef", 12, 4026531836u}},
        {"0123456789abcdef-12-0123abcd", P{"0123456789abcdef", 12, 0}},
        {"h-2147483647.18446744073709551615-ffffffff", P{"h", 2147483647, 18446744073709551615u}},
        {"MyPC2024abcdefghijklmnop-7-00000000", P{"MyPC2024abcdefghijklmnop", 7, 0}},
        {"h-12x-0123abcd", std::nullopt},           // another character after the number
        {"h-12-0123abcd-x", std::nullopt},          // after the unique part
        {"h-12.-0123abcd", std::nullopt},           // a dot without its namespace
        {"h-12.0-0123abcd", std::nullopt},          // a namespace of 0
        {"h-12.4x-0123abcd", std::nullopt},
        {"h-12,4-0123abcd", std::nullopt},
        {"h-12.4.5-0123abcd", std::nullopt},
        {"h-012-0123abcd", std::nullopt},           // a leading zero
        {"h-12.04-0123abcd", std::nullopt},
        {"h-0-0123abcd", std::nullopt},             // the number of no process
        {"h-+12-0123abcd", std::nullopt},
        {"h--12-0123abcd", std::nullopt},
        {"h-2147483648-0123abcd", std::nullopt},    // past any process number
        {"h-12.18446744073709551616-0123abcd", std::nullopt},
        {"h-12-0123abcz", std::nullopt},
        {"h-12-0123ABCD", std::nullopt},
        {"h-12-0123abc", std::nullopt},
        {"h-12-0123abcde", std::nullopt},
        {"-12-0123abcd", std::nullopt},             // no host
        {"h.x-12-0123abcd", std::nullopt},
        {"MyPC2024abcdefghijklmnopq-7-00000000", std::nullopt},  // a host past 24 characters
        {"h-12", std::nullopt},
        {"h-12-", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(process::ReadProcessName(row.name), row.told) << row.name;
}

}  // namespace qv
