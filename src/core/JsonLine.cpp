/*
 * Builds the text of a JSON object field by field. The typed add overloads turn their value into
 * JSON text and pass it to addRaw, which stores finished "key":value pieces; text() joins these in
 * the order they were added. A key added twice therefore appears twice.
 */
#include "core/JsonLine.h"

namespace quarrow {

QString JsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '"':
                out += QStringLiteral("\\\"");
                break;
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            default:
                // Control characters, and the two separators some JSON readers take for line
                // ends, so that one object stays one line.
                if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x2028 ||
                    c.unicode() == 0x2029)
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else
                    out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

JsonLine& JsonLine::add(const QString& key, const QString& value) {
    return addRaw(key, JsonString(value));
}

JsonLine& JsonLine::add(const QString& key, qint64 value) {
    return addRaw(key, QString::number(value));
}

JsonLine& JsonLine::add(const QString& key, bool value) {
    return addRaw(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

JsonLine& JsonLine::add(const QString& key, const QStringList& values) {
    QStringList items;
    // The items are escaped before the join, so a comma or quote inside one cannot split the
    // array.
    for (const QString& v : values) items << JsonString(v);
    return addRaw(key, QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'));
}

JsonLine& JsonLine::addRaw(const QString& key, const QString& json) {
    // Only the key is escaped here; json goes in unchecked, so the caller must pass a complete
    // JSON value.
    fields_ << JsonString(key) + QLatin1Char(':') + json;
    return *this;
}

QString JsonLine::text() const {
    return QLatin1Char('{') + fields_.join(QLatin1Char(',')) + QLatin1Char('}');
}

}  // namespace quarrow
