#pragma once

namespace tolvanex::key {

// Every key of the program's settings section, in one place. Each key mirrors the control
// whose state it holds; options and check boxes store "True" or "False".
inline constexpr char kOption1[] = "Option1";  // "one XML file" chosen; default "1"
inline constexpr char kOption2[] = "Option2";  // "each VCF" chosen; default "0"
inline constexpr char kOption3[] = "Option3";  // "this folder" chosen; default "1"
inline constexpr char kOption4[] = "Option4";  // "folder of original file" chosen; default "0"
inline constexpr char kCheck1[] = "Check1";    // one contact per card; default "False"
inline constexpr char kCheck2[] = "Check2";    // xCard output, as an earlier version kept it
inline constexpr char kCombo1[] = "Combo1";    // the output format: "records", "xcard", a shipped
                                               // format's short name or a stylesheet's path
inline constexpr char kText1[] = "Text1";      // the output folder; default the desktop
inline constexpr char kLastFolderDot[] = "LastFolderDot";    // last output folder browsed to
inline constexpr char kLastFolder[] = "LastFolder";          // last folder whose files were added
inline constexpr char kExtension[] = "Extension";            // last extension typed for that
inline constexpr char kSnapshot[] = "Snapshot";              // the scrambled sample list
inline constexpr char kSampleListKey[] = "SampleListKey";    // its scrambling key (read only)
inline constexpr char kSupportAddress[] = "SupportAddress";  // the error report's address

}  // namespace tolvanex::key
