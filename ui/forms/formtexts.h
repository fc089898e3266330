#pragma once

// The texts the form layer shows itself, whatever program it carries: its
// error boundary, the string grid's menu and refusals, the JPEG graphic's
// errors. UTF-8, in Russian like the window.

namespace formtext {

// What the boundary shows for a thrown object that is not a
// std::exception, and for memory running out without a message of its own.
inline constexpr char kUnknownError[] = "Неизвестная ошибка";
inline constexpr char kOutOfMemory[] =
    "Недостаточно памяти: действие не выполнено.";

// Words of Qt's file dialog that Qt's own Russian translation lacks: the
// type column's, which Qt asks for in a context of its own.
inline constexpr char kQtIconProviderContext[] = "QAbstractFileIconProvider";
inline constexpr const char *kQtIconProviderTexts[][2] = {
    {"Folder", "Папка"},       {"Directory", "Папка"}, {"File Folder", "Папка"},
    {"Drive", "Диск"},         {"Shortcut", "Ярлык"},  {"Alias", "Ссылка"},
    {"Unknown", "Неизвестно"}, {"File", "Файл"},
};

// The string grid.
inline constexpr char kCopy[] = "Копировать";
inline constexpr char kSelectionTooLarge[] =
    "Выделено слишком много ячеек, чтобы скопировать их в буфер обмена: их "
    "текст не поместится в памяти. Сохраните таблицу в файл (Ctrl+S, "
    "«Сохранить…»).";

// The JPEG graphic.
inline constexpr char kJpegTooLarge[] =
    "Рисунок JPEG слишком велик: допустимо не более 16384 точек по каждой "
    "стороне";
inline constexpr char kJpegNoMemory[] = "Для рисунка JPEG не хватает памяти";
inline constexpr char kJpegDamaged[] =
    "Рисунок JPEG повреждён и не может быть показан";

} // namespace formtext
