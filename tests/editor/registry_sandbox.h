// A private registry and private XDG config and data folders for one test case: the
// environment points at them while the sandbox lives.
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "platform/registry_store.h"

namespace windowtest {

class RegistrySandbox {
  public:
    RegistrySandbox() {
        qputenv("QP_REGISTRY_DIR", QFile::encodeName(RegistryDir()));
        // The registration also sets the user's default applications.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(filePath(QStringLiteral("data"))));
    }
    ~RegistrySandbox() {
        qunsetenv("QP_REGISTRY_DIR");
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
    }
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    QString RegistryDir() const { return filePath(QStringLiteral("registry")); }

    // HKEY_LOCAL_MACHINE as it is on disk now.
    platform::RegistryStore Store() const {
        platform::RegistryStore s(QStringLiteral("HKEY_LOCAL_MACHINE"), RegistryDir());
        s.Load();
        return s;
    }

  private:
    QTemporaryDir dir_;
};

}  // namespace windowtest
