; The SkarnelNet installer: a per-user install without administrator rights,
; a Start-menu entry, and an uninstaller that removes what was installed and
; leaves the settings (HKEY_CURRENT_USER\Software\SkarnelNet) alone.
;
; makensis -DVERSION=1.3 -DFILE_VERSION=1.3.0.0 -DICON=<.ico> -DFILES=<file list.nsh>
;          -DLICENSE=<licenses\README.txt> -DCOPYRIGHT="2026 SkarnelNet developers"
;          -DOUTFILE=<setup.exe> skarnelnet.nsi
; FILE_VERSION is VERSION as the four numbers Windows wants; LICENSE says
; what is shipped under which licence, and is shown before the install.
; scripts/build-windows.sh makes the folder and the file list.

Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"

!define PRODUCT "SkarnelNet"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\SkarnelNet"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${FILE_VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) ${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The licences are notices to read, not terms to accept: Next goes on.
!define MUI_PAGE_HEADER_TEXT "Licences"
!define MUI_PAGE_HEADER_SUBTEXT "What ${PRODUCT} ${VERSION} is made of, and under which licences."
!define MUI_LICENSEPAGE_TEXT_TOP "SkarnelNet and the parts it ships with, under their licences:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "The full texts are installed with the program, in its licenses folder."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\skarnelnet.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start SkarnelNet"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The installer's languages: the program's own, in NSIS's words (its language
; files in Debian's nsis package). The user's UI language picks one; English,
; the first, is the fallback.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "French"
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "PortugueseBR"
!insertmacro MUI_LANGUAGE "Polish"
!insertmacro MUI_LANGUAGE "Russian"

!include "${FILES}"

Section "SkarnelNet"
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    !insertmacro InstallFiles
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\skarnelnet.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\skarnelnet.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; Invite links (skarnelnet://join/...) open in the program, for this user.
    WriteRegStr HKCU "Software\Classes\skarnelnet" "" "URL:SkarnelNet invite link"
    WriteRegStr HKCU "Software\Classes\skarnelnet" "URL Protocol" ""
    WriteRegStr HKCU "Software\Classes\skarnelnet\DefaultIcon" "" "$INSTDIR\skarnelnet.exe,0"
    WriteRegStr HKCU "Software\Classes\skarnelnet\shell\open\command" "" '"$INSTDIR\skarnelnet.exe" "%1"'
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    !insertmacro UninstallFiles
    Delete "$INSTDIR\uninstall.exe"
    ; Out of the folder, which cannot be removed while it is the working one;
    ; and only when empty: files the user put there stay.
    SetOutPath "$TEMP"
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "Software\Classes\skarnelnet"
SectionEnd
