#pragma once

#include "link/LinkTypes.h"
#include "params/prefixes/PrefixCodec.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <array>

// The eight prefix classes in memory, kept in step with their tables, and at the same
// time the model of the list ListHead, which shows one class at a time, so that list and
// memory cannot disagree.
//
// Classes 0-5 are rows of HeadNumber (CsHeadType "0"-"5", CsNumber), in the order of
// their CsId. Their slots are kept packed: the numbers first, in table order, then the
// free slots, so that memory and list show the order the next start loads. Classes 6
// and 7 are the rows CsIndex = position + 1 of HeadDisplace (CsDisplaceNumber) and
// CallTrans (CsCallTrans); an empty position holds an empty text (a single blank in the
// table).
//
// Every change the exchange reports goes through apply(): the table first (bound
// statements; clearing every class is one transaction), then the slots, then the list.
// When the table refuses, nothing else changes.
class PrefixLists : public QAbstractListModel
{
    Q_OBJECT
public:
    // The two lines above the positions of classes 6 and 7.
    static constexpr int HeaderLines = 2;

    explicit PrefixLists(QObject *parent = nullptr);

    // Empties every slot, then fills the classes from their tables. A class whose table
    // cannot be read stays empty and the others are loaded; false when any failed.
    bool LoadHeadNumbers();

    // Messages "52", "54" and "51" (sub-code = class, "FF" = 255). Rejected when a number
    // fails its check (PrefixCodec), Ignored when the change does nothing (a number
    // already held, a full list).
    Decode DecodeHeadAdd(int subCode, const QString &payload);
    Decode DecodeHeadDelete(int subCode, const QString &payload);
    Decode DecodeHeadList(int subCode, const QString &payload);

    // Applies one change the exchange reported. True when the tables and memory now hold
    // it; false when it changes nothing (a number already held, a full list) or the table
    // refused it.
    bool apply(const PrefixCodec::Change &change);

    // Empties a class (or every class, with PrefixCodec::AllClasses) in the tables and in
    // memory. False, with nothing changed, when the tables refuse.
    bool ClearHeadClass(int cls);

    // The class the list shows (0 at start); another class is shown from now on.
    void ShowHeadList(int cls);
    int shownClass() const { return m_shown; }

    // Memory: the slots of a class (its capacity of texts, empty = free).
    QStringList slotTexts(int cls) const;
    // The numbers of a class: the filled slots of classes 0-5 in order; for classes 6 and
    // 7 the text of every position.
    QStringList numbers(int cls) const;
    // The number at a position of class 6 or 7; empty for a free or unknown position.
    QString numberAt(int cls, int position) const;
    bool holds(int cls, const QString &number) const;
    bool isFull(int cls) const;

    // The lines the list shows for a class.
    QStringList lines(int cls) const;
    // The position of a list line of class 6 or 7 (line - 2); -1 for a header line, a
    // line beyond the positions, or a list class.
    static int positionOfLine(int cls, int line);
    // The number a list line stands for: the line's text for classes 0-5, the position's
    // number for 6 and 7 (empty for a header line).
    QString numberOfLine(int cls, int line) const;

    // QAbstractListModel: the lines of the shown class.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The slots of a class changed (AllClasses: every class).
    void classChanged(int cls);

private:
    bool addNumber(int cls, const QString &number);
    bool removeNumber(int cls, const QString &number);
    bool setPosition(int cls, int position, const QString &number);
    // Memory only, after the tables took the change.
    void emptySlots(int cls);
    // The list follows a change of a class.
    void refresh(int cls, int position = -1);

    std::array<QStringList, PrefixCodec::ClassCount> m_slots;
    int m_shown = 0;
};
