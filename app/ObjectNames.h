/*
 * Holds one string constant per part of the window. As inline constexpr char arrays, each has a
 * single definition however many sources include the header, and each can be passed wherever a C
 * string is taken.
 */
#pragma once

// The object names of the window's parts, in one place for the window and its tests.
namespace ObjectNames {

// The values are all distinct, and a new entry must keep them so: with two parts sharing a name, a
// lookup by that name could find the wrong one.
inline constexpr char LeftPanel[] = "leftPanel";
inline constexpr char RightPanel[] = "rightPanel";
inline constexpr char RefreshFrame[] = "refreshFrame";
inline constexpr char SettingsFrame[] = "settingsFrame";
inline constexpr char HostFrame[] = "hostFrame";
inline constexpr char JoinFrame[] = "joinFrame";
inline constexpr char RefreshButton[] = "refreshButton";
inline constexpr char GamePathEdit[] = "gamePathEdit";
inline constexpr char BrowseButton[] = "browseButton";
inline constexpr char HostAddressCombo[] = "hostAddressCombo";
inline constexpr char GamePortEdit[] = "gamePortEdit";
inline constexpr char HostPasswordEdit[] = "hostPasswordEdit";
inline constexpr char DescriptionEdit[] = "descriptionEdit";
inline constexpr char HostButton[] = "hostButton";
inline constexpr char JoinAddressEdit[] = "joinAddressEdit";
inline constexpr char GameIdEdit[] = "gameIdEdit";
inline constexpr char JoinPasswordEdit[] = "joinPasswordEdit";
inline constexpr char JoinButton[] = "joinButton";
// The filter group's names follow. Each value is its constant's name in lower camel case, so a
// name seen at run time leads straight back to its constant.
inline constexpr char FilterFrame[] = "filterFrame";
inline constexpr char FilterEdit[] = "filterEdit";
inline constexpr char HidePasswordedBox[] = "hidePasswordedBox";
inline constexpr char HideUnreachableBox[] = "hideUnreachableBox";
inline constexpr char NewGamesBox[] = "newGamesBox";
inline constexpr char GameGrid[] = "gameGrid";
inline constexpr char StatusLine[] = "statusLine";
inline constexpr char OpenDialog[] = "openDialog";

} // namespace ObjectNames
