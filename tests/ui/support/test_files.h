#pragma once

#include <QByteArray>
#include <QString>

namespace velquist {

// The folder the tests make their scratch folders in (ctest names one in the build tree).
QString TestRoot();
// Writes a file, making its folders; a failure fails the running test.
void WriteFile(const QString& path, const QByteArray& content);
// A file's bytes; empty when it cannot be read.
QByteArray ReadFile(const QString& path);

}  // namespace velquist
