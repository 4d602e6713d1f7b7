#pragma once
// The chat's command menu: chips for the command words, at most one chosen
// per category, written into the command field as the viewer clicks them.
// The chips never read the field: text typed there by hand stays until the
// next chip click replaces it.
#include "comments/command_words.h"
#include "comments/hook.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>

namespace lumaflux {

class CommandMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the live chat")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    // [{ key, label, chips: [word, ...] }] in the menu's order.
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    // The chosen word of each category, "" for none, in the categories' order.
    Q_PROPERTY(QStringList selectedCmds READ selectedCmds NOTIFY selectedCmdsChanged)

public:
    explicit CommandMenu(Hook<void(const QString&)> setCommandField, QObject* parent = nullptr);

    bool isOpen() const { return m_open; }
    static QVariantList categories();
    QStringList selectedCmds() const;

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void close();
    // A click on a chip: chooses its word, or clears it when it was chosen.
    Q_INVOKABLE void clickChip(const QString& categoryKey, const QString& word);

signals:
    void openChanged();
    void selectedCmdsChanged();

private:
    void syncCmdInputAndChips();

    Hook<void(const QString&)> m_setCommandField;
    std::array<QString, 3> m_selected; // by CommandCategory
    bool m_open = false;
};

} // namespace lumaflux
