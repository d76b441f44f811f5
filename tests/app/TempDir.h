#pragma once
// A temporary folder for one test, removed with it.

#include <QDir>
#include <QTemporaryDir>

namespace vistral::app::test {

struct TempDir {
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
};

}  // namespace vistral::app::test
