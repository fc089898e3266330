#pragma once

// The texts of the table's own that its files and copies carry, and the
// messages of a file that could not be written: UTF-8, in Russian like the
// window.

#include <cerrno>

namespace tabletext {

// The header line of every file and copy: the columns' names as the grid's
// header shows them, without the spaces that place them on screen.
inline constexpr const char *kHeader[] = {"x", "Y(x)", "S(x)", "| Y(x)-S(x) |"};

// A file that could not be written: %1 the file, %2 why (QString::arg).
inline constexpr char kSaveFailed[] = "Не удалось сохранить файл «%1»: %2";

// Why, by the step that failed (table/outputfile.h), then ": " and the
// system's reason below.
inline constexpr char kNoName[] = "имя файла не задано";
inline constexpr char kNoFolder[] = "папки «%s» нет"; // the folder (printf)
inline constexpr char kIsFolder[] = "это папка, а не файл";
inline constexpr char kCannotOpen[] = "файл не открывается для записи";
inline constexpr char kWriteStopped[] = "запись прервалась";
inline constexpr char kSyncFailed[] = "данные не удалось записать на диск";
inline constexpr char kCloseFailed[] = "запись не завершилась";
inline constexpr char kCannotReplace[] =
    "готовый файл не удалось поставить на место прежнего";

// The system's reasons a user meets, by errno; another is told by its
// number (kSystemError, printf).
struct ErrnoText {
  int error;
  const char *text;
};
inline constexpr ErrnoText kErrnoTexts[] = {
    {ENOSPC, "на диске нет места"},
    {EDQUOT, "исчерпана дисковая квота"},
    {EIO, "ошибка ввода-вывода"},
    {EACCES, "нет прав на запись"},
    {EPERM, "нет прав на запись"},
    {EROFS, "файловая система доступна только для чтения"},
    {ENAMETOOLONG, "имя слишком длинное для файловой системы"},
    {EILSEQ, "файловая система не принимает такое имя"},
    {EINVAL, "файловая система не принимает такое имя"},
    {EFBIG, "файл больше, чем разрешено"},
    {ELOOP, "символические ссылки ведут по кругу"},
    {EMFILE, "открыто слишком много файлов"},
    {ENFILE, "открыто слишком много файлов"},
    {EPIPE, "читающая программа закрыла канал"},
    {ENXIO, "устройство недоступно"},
    {ENODEV, "устройство недоступно"},
    {ETXTBSY, "файл занят"},
    {EBUSY, "файл занят"},
    {ENOMEM, "не хватает памяти"},
};
inline constexpr char kSystemError[] = "системная ошибка № %d";

} // namespace tabletext
