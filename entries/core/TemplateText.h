#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>

// Function-key templates: "$year", "$month" and "$day" are filled in with a
// date when a template is inserted.
class TemplateText final
{
public:
    TemplateText() = delete;

    // Each placeholder in turn, year first, every occurrence, letter case
    // counting; numbers without leading zeros.
    static QByteArray fill(QByteArrayView text, QDate today);
};
