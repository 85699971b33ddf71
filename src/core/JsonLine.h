#pragma once

// One JSON object written as one line, its keys in the order they were added (QJsonObject
// would sort them): the console's --json output, one object per archive, for scripts that
// split a file area over machines and merge the results.

#include <QString>
#include <QStringList>

namespace quarrow {

// A JSON string literal: quotes, backslashes and control characters escaped, everything
// else as it is (the line is UTF-8).
QString JsonString(const QString& text);

class JsonLine {
public:
    JsonLine& add(const QString& key, const QString& value);
    JsonLine& add(const QString& key, const char* value) { return add(key, QString::fromUtf8(value)); }
    JsonLine& add(const QString& key, qint64 value);
    JsonLine& add(const QString& key, int value) { return add(key, qint64(value)); }
    JsonLine& add(const QString& key, bool value);
    JsonLine& add(const QString& key, const QStringList& values);
    // A value that is already JSON text (an array or object built elsewhere).
    JsonLine& addRaw(const QString& key, const QString& json);
    QString text() const;

private:
    QStringList fields_;
};

}  // namespace quarrow
