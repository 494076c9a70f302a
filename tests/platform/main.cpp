#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>

// Child mode of the registry store's concurrency test (registry_store_test.cpp).
int RegistryWriterMain(int argc, char** argv);

// The platform tests include widgets (the editor control), so they need an
// application object; the test environment selects the offscreen platform.
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--registry-writer") == 0) {
        return RegistryWriterMain(argc, argv);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
