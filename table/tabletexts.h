#pragma once

// The texts of the table's own that its files and copies carry, and the
// messages of a file that could not be written: UTF-8, in Russian like the
// window.

namespace tabletext {

// The header line of every file and copy: the columns' names as the grid's
// header shows them, without the spaces that place them on screen.
inline constexpr const char *kHeader[] = {"x", "Y(x)", "S(x)", "| Y(x)-S(x) |"};

// A file that could not be written: %1 the file, %2 why (QString::arg).
inline constexpr char kSaveFailed[] = "Не удалось сохранить файл «%1»: %2";
inline constexpr char kNoFolder[] = "папки «%1» нет"; // %1 the folder
inline constexpr char kCannotOpen[] = "файл не открывается для записи";
inline constexpr char kWriteStopped[] =
    "запись прервалась (нет места на диске?)";
inline constexpr char kCannotReplace[] =
    "готовый файл не удалось поставить на место прежнего";
inline constexpr char kWriteError[] = "ошибка записи";

} // namespace tabletext
