#pragma once

#include "entries/core/LineDiff.h"
#include "entries/core/RecoveryCheck.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace Quillory {

// Lists the unsaved texts an earlier run left in recovery copies and lets
// the person decide, entry by entry: restore it into its window, look at
// how it differs from the file, throw it away (it is kept aside for a week
// all the same) or decide at the next start. Closing the window decides
// "later" for whatever is left.
class RecoveryDialog final : public QDialog
{
    Q_OBJECT

public:
    // restore() opens the entry with the copy's text; what it returns is
    // said to the person (empty: nothing to say). It may throw AppError.
    using Restore = std::function<QString(const RecoveryCheck::Offer &)>;

    RecoveryDialog(QList<RecoveryCheck::Offer> offers, const RecoveryStore &store, Restore restore,
                   QWidget *parent = nullptr);

    int remaining() const;
    const RecoveryCheck::Offer &offer(int row) const { return m_offers.at(row); }

    // The decisions, for the selected row (or the row given).
    void restoreRow(int row);
    void discardRow(int row);
    void laterRow(int row);
    // The difference from the file on disk to the copy.
    QList<LineDiff::Line> differenceOf(int row) const;

    // What the last decision had to say to the person.
    QString lastMessage() const { return m_lastMessage; }

    QTreeWidget *List;
    QLabel *MessageLabel;
    QPushButton *RestoreButton;
    QPushButton *DifferenceButton;
    QPushButton *DiscardButton;
    QPushButton *LaterButton;
    QPushButton *CloseButton;

private:
    int selectedRow() const;
    void removeRow(int row);
    void say(const QString &message);
    void showDifference(int row);

    QList<RecoveryCheck::Offer> m_offers;
    const RecoveryStore &m_store;
    Restore m_restore;
    QString m_lastMessage;
};

} // namespace Quillory
