#pragma once

#include <QComboBox>

namespace vandrel::gui {

// The Quick Search box: an editable list of roster items ("CALL=Name"). Typing completes the
// text to the first item that starts with it, ignoring case, and selects the completed part,
// so that the next key typed replaces it; Enter is reported instead of being handled.
class QuickSearchBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QuickSearchBox(QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    // The roster item the text completed to (or was typed as in full), empty when none.
    QString selectedItem() const;

Q_SIGNALS:
    void enterPressed();
    void keyTyped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Reports the key; true when it was Enter, which the box then swallows.
    bool takeKey(QKeyEvent* event);
    void complete(const QString& text);

    QStringList m_items;
    bool m_lastKeyDeletes = false;
};

} // namespace vandrel::gui
