#pragma once

#include "platform/Clock.h"
#include "platform/ErrorBox.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace Quillory {

// A journal folder for one test: the working directory while it lives, a
// fixed today, the error box recorded instead of shown, and the person's
// state, cache and configuration folders in a temporary folder of their
// own (never the real ones, never inside the journal). The journal sits
// one level down in its temporary folder, so that what a test puts beside
// it ("../outside.TXT") is removed with it too, whether the test passed or
// not.
class JournalFolder final
{
public:
    explicit JournalFolder(QDate today = QDate(2000, 11, 20))
        : m_root(m_dir.filePath(QStringLiteral("journal")))
        , m_previous(QDir::currentPath())
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_root));
        QDir::setCurrent(m_root);
        QVERIFY(m_userDirs.isValid());
        for (const char *name : UserVariables) {
            m_previousUserDirs.append(qgetenv(name));
            qputenv(name, m_userDirs.filePath(QString::fromLatin1(name)).toUtf8());
        }
        setToday(today);
        m_presenter = ErrorBox::setPresenter([this](const QString &, const QString &text) { errors.append(text); });
    }

    ~JournalFolder()
    {
        ErrorBox::setPresenter(m_presenter);
        Clock::setSource({});
        QDir::setCurrent(m_previous);
        for (size_t i = 0; i < std::size(UserVariables); ++i) {
            if (m_previousUserDirs[qsizetype(i)].isNull())
                qunsetenv(UserVariables[i]);
            else
                qputenv(UserVariables[i], m_previousUserDirs[qsizetype(i)]);
        }
    }

    // The journal folder, as the program's start hands it down.
    QString root() const { return m_root; }

    // $XDG_STATE_HOME while the folder lives.
    QString statePath() const { return m_userDirs.filePath(QStringLiteral("XDG_STATE_HOME")); }

    void setToday(QDate today)
    {
        Clock::setSource([today] { return today; });
    }

    QString path(const QString &relative) const { return QDir(m_root).filePath(relative); }

    void write(const QString &relative, const QByteArray &bytes) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray read(const QString &relative) const
    {
        QFile f(path(relative));
        if (!f.open(QIODevice::ReadOnly))
            return QByteArrayLiteral("<missing>");
        return f.readAll();
    }

    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }

    void mkdir(const QString &relative) const { QDir().mkpath(path(relative)); }

    QStringList errors;

private:
    static constexpr const char *UserVariables[] = {"XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                                                    "XDG_DATA_HOME"};

    QTemporaryDir m_dir;
    QString m_root;
    QTemporaryDir m_userDirs;
    QList<QByteArray> m_previousUserDirs;
    QString m_previous;
    ErrorBox::Presenter m_presenter;
};

} // namespace Quillory
