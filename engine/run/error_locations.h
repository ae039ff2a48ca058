/*
 * Holds the location texts that error reports name, one for each guarded procedure. Each text ends
 * with a space because BuildReportMessage appends "at line " directly after it.
 */
#pragma once

#include <string_view>

// The location text that each working procedure's error report names.
namespace tolvanex::location {

// ErrorTrap keeps these as string_views, so each must live for the whole program. Its constructor
// trims the trailing spaces only for its own refusal message.
inline constexpr std::string_view kFormLoad = "in Tolvanex2021/08/31.Form1.Form_Load ";
inline constexpr std::string_view kPushButton1Click =
    "in Tolvanex2021/08/31.Form1.PushButton1_Click ";
inline constexpr std::string_view kPushButton2Click =
    "in Tolvanex2021/08/31.Form1.PushButton2_Click ";
inline constexpr std::string_view kPushButton3Click =
    "in Tolvanex2021/08/31.Form1.PushButton3_Click ";
inline constexpr std::string_view kPushButton5Click =
    "in Tolvanex2021/08/31.Form1.PushButton5_Click ";
inline constexpr std::string_view kPushButton7Click =
    "in Tolvanex2021/08/31.Form1.PushButton7_Click ";
inline constexpr std::string_view kPushButton9Click =
    "in Tolvanex2021/08/31.Form1.PushButton9_Click ";
inline constexpr std::string_view kGetSubDirectories2016 =
    "in DorvanTitle2021/08/31.AddFolder.GetSubDirectories2016 ";
inline constexpr std::string_view kConvertVCFToSingleXML =
    "in Tolvanex2021/08/31.modVCF.ConvertVCFToSingleXML ";
inline constexpr std::string_view kConvertVCFFileToXML =
    "in Tolvanex2021/08/31.modVCF.ConvertVCFFileToXML ";

}  // namespace tolvanex::location
