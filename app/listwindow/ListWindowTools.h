// The list window's tools: the dialogs of its word search, narrow-down, duplicate display, keyword
// and protect-memo item names and column choice. They live in the room above the list window,
// which puts their makers here when the program starts (RegisterListTool); the list window runs
// them modally and reads their answers through the interfaces below. A tool that has no maker
// cannot be opened, and its command does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include <QDialog>
#include <QString>

#include "app/books/AdrsListDefs.h"
#include "app/books/NarrowDown.h"

namespace qv {

// "一覧内のワード検索".
class IWordSearchDialog {
public:
    virtual ~IWordSearchDialog() = default;
    // The word shown when the dialog opens.
    virtual void SetWord(const QString& text) = 0;
    // After OK: the word to search for, empty after "検索の解除".
    virtual QString GetWord() const = 0;
};

// "絞り込み".
class INarrowDownDialog {
public:
    virtual ~INarrowDownDialog() = default;
    virtual void SetCondition(const TNarrowDownCondition& condition) = 0;
    virtual void GetCondition(TNarrowDownCondition& condition) const = 0;
};

// "重複データの表示": the list window's DupliItems in and out.
class IDuplicateDialog {
public:
    virtual ~IDuplicateDialog() = default;
    virtual void SetCondition(const std::array<int, 2>& items) = 0;
    virtual std::array<int, 2> GetCondition() const = 0;
};

// The keyword and protect-memo item names: what changed after OK.
class IItemNameDialog {
public:
    virtual ~IItemNameDialog() = default;
    virtual bool NamesChanged() const = 0;
    virtual bool ModesChanged() const = 0;
};

// "表示項目の設定": the list's column slots in and out.
class IColumnDialog {
public:
    virtual ~IColumnDialog() = default;
    virtual void SetColumns(std::span<const TAdrsListColumn> columns) = 0;
    virtual void GetColumns(std::span<TAdrsListColumn> columns) const = 0;
};

enum class ListTool : std::uint8_t {
    WordSearch,       // IWordSearchDialog
    NarrowDown,       // INarrowDownDialog
    DuplicateSearch,  // IDuplicateDialog
    KeywordEdit,      // IItemNameDialog
    ProtectMemoEdit,  // IItemNameDialog
    ColumnSelect,     // IColumnDialog
    Count
};

using ListToolMaker = std::function<QDialog*(QWidget* listWindow)>;
void RegisterListTool(ListTool tool, ListToolMaker maker);

// A new dialog of tool over listWindow, nullptr when the build has none.
std::unique_ptr<QDialog> MakeListTool(ListTool tool, QWidget* listWindow);

}  // namespace qv
