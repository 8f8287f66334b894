// main() of every test executable: Qt application on the offscreen platform unless
// the environment says otherwise, then GoogleTest.
#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace {

// CTest names tests from this listing. GoogleTest's own listing appends a dump of
// each parameter ("# GetParam() = <bytes>"), which holds pointers and so changes
// from run to run; this listing leaves it out and keeps the names stable.
void listTests()
{
    const auto* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const auto* suite = unit->GetTestSuite(i);
        std::cout << suite->name() << ".";
        if (suite->type_param())
            std::cout << "  # TypeParam = " << suite->type_param();
        std::cout << "\n";
        for (int j = 0; j < suite->total_test_count(); ++j)
            std::cout << "  " << suite->GetTestInfo(j)->name() << "\n";
    }
}

} // namespace

// Defined in executables that link the application (support/app_look.cpp): its theme,
// palette, style sheet and fonts as tarnwickapp applies them.
extern "C" void tarnwick_test_app_look() __attribute__((weak));

int main(int argc, char** argv)
{
    // As in the runner: a test server that goes away ends a write with an error.
    std::signal(SIGPIPE, SIG_IGN);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    setenv("TARNWICK_SOURCE_DIR", TARNWICK_SOURCE_DIR_DEFAULT, 0);
    setenv("TARNWICK_BUILD_DIR", TARNWICK_BUILD_DIR_DEFAULT, 0);
    // Tests give the application fresh cache homes, where GStreamer would keep its plugin
    // registry: one registry in the build tree spares each process a scan of every plugin.
    const std::filesystem::path registry = std::filesystem::path(std::getenv("TARNWICK_BUILD_DIR")) / "test-cache" / "gst-registry.bin";
    std::error_code ec;
    std::filesystem::create_directories(registry.parent_path(), ec);
    setenv("GST_REGISTRY", registry.c_str(), 0);
    // No test ever reaches past this machine: a backend a test did not start is a
    // closed port on the loopback address.
    setenv("TARNWICK_BACKEND_URL", "http://127.0.0.1:9", 0);
    bool list = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            list = true;
    ::testing::InitGoogleTest(&argc, argv);
    if (list) {
        listTests();
        return 0;
    }
    // The in-app web views share the toolkit's GL context; set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (tarnwick_test_app_look)
        tarnwick_test_app_look();
    return RUN_ALL_TESTS();
}
