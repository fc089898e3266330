#pragma once

// The command line's own texts (commandline.*, commandplot.*), UTF-8, in
// Russian like the window's; the walk's and the files' messages are the
// window's own (ui/uitexts.h, table/tabletexts.h).

namespace clitext {

inline constexpr char kDescription[] =
    "Табулирует Y(x) и ряд S(x) и сохраняет таблицу в файл, как Ctrl+S в "
    "окне. Без аргументов открывается окно.";
inline constexpr char kHelp[] = "Показать эту справку.";
inline constexpr char kA[] = "Начало интервала a.";
inline constexpr char kB[] = "Конец интервала b.";
inline constexpr char kH[] = "Шаг h.";
inline constexpr char kN[] = "Число членов ряда n.";
inline constexpr char kSave[] =
    "Файл таблицы: имя на .csv даёт CSV, иное — текст с табуляциями; «-» — "
    "стандартный вывод.";
inline constexpr char kFile[] = "файл";
inline constexpr char kFull[] = "Полные значения вместо текстов ячеек таблицы.";
// %1 an option as it is written (-a, --save), or an argument
// (QString::arg).
inline constexpr char kMissing[] = "Не задан параметр %1";
inline constexpr char kUnknown[] = "Неизвестный параметр «%1»";
inline constexpr char kExtra[] = "Лишний аргумент «%1»";
inline constexpr char kPlot[] =
    "Файл графика: .png, .svg или .pdf (с --save или без него).";
// %1 x %2 the default size, %3 and %4 the least and the most side
// (QString::arg).
inline constexpr char kPlotSize[] =
    "Размер графика в точках, ШxВ: по умолчанию %1x%2, каждая сторона от %3 "
    "до %4.";
inline constexpr char kSize[] = "ШxВ";
// %1 the size given, %2 and %3 the least and the most side (QString::arg).
inline constexpr char kPlotSizeBad[] =
    "Размер графика «%1»: нужно ШxВ, например 800x600, каждая сторона от %2 "
    "до %3";
// %1 the option (--save, --plot) (QString::arg).
inline constexpr char kEmptyName[] = "Пустое имя файла в параметре %1";
inline constexpr char kPlotToOutput[] =
    "График не выводится в стандартный вывод: задайте --plot имя файла на "
    ".png, .svg или .pdf";
inline constexpr char kNothingToWrite[] =
    "Не задан ни параметр --save, ни --plot";

// The start of the process, before Qt's own texts are loaded
// (app/platformstart.*): the window with no display to open on. %1 why
// (QString::arg): one of the two below.
inline constexpr char kNoDisplay[] =
    "series-table: нет дисплея, на котором открыть окно (%1).";
inline constexpr char kNoDisplayNamed[] =
    "не заданы ни DISPLAY, ни WAYLAND_DISPLAY";
// %1 the variables that name a display, with their values: DISPLAY=:1
// (QString::arg).
inline constexpr char kDisplayFailed[] = "не удалось открыть %1";
inline constexpr char kCommandLineNeedsNoDisplay[] =
    "Командная строка работает и без дисплея: series-table --help.";

} // namespace clitext
