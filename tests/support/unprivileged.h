#pragma once

// File permissions do not bind root, and the tests run as root in CI. A test
// of permissions therefore starts with QP_GTEST_AS_UNPRIVILEGED_USER() or
// QP_QTEST_AS_UNPRIVILEGED_USER(): run as root, the test runs again in a child
// process of the same test program as the user "nobody" and takes the child's
// result; run as anyone else, it simply goes on. The test program must lie in
// a folder that "nobody" may enter; the child makes its own temporary files.

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// -1 when not running as root. Otherwise runs this test program with `args`
// as the user nobody and returns its exit status (0: passed).
inline int RerunAsUnprivilegedUser(const std::vector<std::string>& args) {
    if (::geteuid() != 0) return -1;
    const passwd* user = ::getpwnam("nobody");
    if (!user) {
        std::fprintf(stderr, "no user \"nobody\" to run the test as\n");
        return 126;
    }
    const uid_t uid = user->pw_uid;
    gid_t gid = user->pw_gid;
    if (const group* g = ::getgrnam("nogroup")) gid = g->gr_gid;
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return 126;
    exe[n] = '\0';
    std::vector<char*> argv{exe};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) return 126;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(125);
        ::execv(exe, argv.data());
        static const char kMessage[] =
            "the test program cannot be started as \"nobody\": its folder is closed to it\n";
        (void)!::write(2, kMessage, sizeof kMessage - 1);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 126;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testsupport

// GoogleTest: the child runs only the current test.
#define QP_GTEST_AS_UNPRIVILEGED_USER()                                                           \
    do {                                                                                          \
        const ::testing::TestInfo* qpTest =                                                       \
            ::testing::UnitTest::GetInstance()->current_test_info();                              \
        const int qpStatus = ::testsupport::RerunAsUnprivilegedUser(                              \
            {std::string("--gtest_filter=") + qpTest->test_suite_name() + "." + qpTest->name()}); \
        if (qpStatus >= 0) {                                                                      \
            ASSERT_EQ(qpStatus, 0)                                                                \
                << "the test failed when run as the user nobody (output above)";                  \
            return;                                                                               \
        }                                                                                         \
    } while (false)

// Qt Test: the child runs only the current test function (and data row).
#define QP_QTEST_AS_UNPRIVILEGED_USER()                                                            \
    do {                                                                                           \
        std::string qpTest = QTest::currentTestFunction();                                         \
        if (QTest::currentDataTag()) qpTest += std::string(":") + QTest::currentDataTag();         \
        const int qpStatus = ::testsupport::RerunAsUnprivilegedUser({qpTest});                     \
        if (qpStatus >= 0) {                                                                       \
            QVERIFY2(qpStatus == 0, "the test failed when run as the user nobody (output above)"); \
            return;                                                                                \
        }                                                                                          \
    } while (false)
