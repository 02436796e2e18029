; The Windows installer: per user, no administrator rights. The window
; program is offered under "Open with" for .SV4 and .TD4; the game keeps
; its own association (the default program of those files).
; It speaks English and every language of the catalogs: it asks which at
; the start, and the uninstaller speaks the one chosen.
; makensis -DVERSION=x -DSTAGE=<folder with the programs> -DOUTFILE=<setup.exe> -DICON=<program.ico>
;          -DTEXTS=<installer-texts.nsh, the languages and the installer's own texts in them>

Unicode true
; The default 32-bit stub does nothing under a 64-bit-only Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "FileFunc.nsh"
!include "MUI2.nsh"

!define APPNAME "QMV Save Game Modifier"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QMV Save Game Modifier"
!define WINDOWEXE "qmv-save-game-modifier.exe"
!define PUBLISHER "The QMV Save Game Modifier authors"
; The program's own file type, under which "Open with" lists it.
!define PROGID "QMV.SaveGameModifier.Park"
!define CLASSES "Software\Classes"
; Explorer reads its file associations again (SHCNE_ASSOCCHANGED).
!define NOTIFY_ASSOCIATIONS "shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)"

; The caption is each language's "Setup" around this name.
Name "${APPNAME} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APPNAME}"
InstallDirRegKey HKCU "${UNINSTKEY}" "InstallLocation"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${APPNAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${APPNAME} Setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" ""

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The language chosen is kept with the uninstall entry, and goes with it.
!define MUI_LANGDLL_REGISTRY_ROOT HKCU
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTKEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "Installer Language"
; A Unicode installer shows every language on any system's code page.
!define MUI_LANGDLL_ALLLANGUAGES
!include /CHARSET=UTF8 "${TEXTS}"
!insertmacro MUI_RESERVEFILE_LANGDLL

Function .onInit
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}/README.txt"
  File "${STAGE}/README.*.txt"
!if /FileExists "${STAGE}/sv4tool.exe"
  File "${STAGE}/sv4tool.exe"
!endif
!if /FileExists "${STAGE}/${WINDOWEXE}"
  File "${STAGE}/${WINDOWEXE}"
  CreateShortcut "$SMPROGRAMS\${APPNAME}.lnk" "$INSTDIR\${WINDOWEXE}" "" "$INSTDIR\${WINDOWEXE}" 0
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\${WINDOWEXE}"
  ; "Open with" only: the default value of .SV4 and .TD4, the program that
  ; a double click starts, is left to the game.
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "$(SavedPark)"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\${WINDOWEXE},0"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\${WINDOWEXE}" "%1"'
  WriteRegStr HKCU "${CLASSES}\Applications\${WINDOWEXE}" "FriendlyAppName" "${APPNAME}"
  WriteRegStr HKCU "${CLASSES}\Applications\${WINDOWEXE}\shell\open\command" "" '"$INSTDIR\${WINDOWEXE}" "%1"'
  WriteRegStr HKCU "${CLASSES}\Applications\${WINDOWEXE}\SupportedTypes" ".SV4" ""
  WriteRegStr HKCU "${CLASSES}\Applications\${WINDOWEXE}\SupportedTypes" ".TD4" ""
  WriteRegStr HKCU "${CLASSES}\.SV4\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKCU "${CLASSES}\.TD4\OpenWithProgids" "${PROGID}" ""
  System::Call "${NOTIFY_ASSOCIATIONS}"
!endif
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayName" "${APPNAME}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTKEY}" "Publisher" "${PUBLISHER}"
  ; The pages keep it only when they end; a silent install, here.
  WriteRegStr HKCU "${UNINSTKEY}" "${MUI_LANGDLL_REGISTRY_VALUENAME}" $LANGUAGE
  ; In KB, as Settings > Apps shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTKEY}" "EstimatedSize" $0
  WriteRegStr HKCU "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTKEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTKEY}" "NoRepair" 1
SectionEnd

; $R0: a program file. $R1 := 1 when it is running, else 0. A running
; program's file cannot be opened for writing; opening it so changes nothing.
Function un.Running
  StrCpy $R1 0
  IfFileExists "$R0" 0 done
  ClearErrors
  FileOpen $R2 "$R0" a
  IfErrors 0 close
  StrCpy $R1 1
  Goto done
close:
  FileClose $R2
done:
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  ; A program that still runs cannot be removed: nothing is touched until
  ; the player has closed it.
check_running:
  StrCpy $R0 "$INSTDIR\${WINDOWEXE}"
  StrCpy $R3 "${APPNAME}"
  Call un.Running
  StrCmp $R1 1 running
  StrCpy $R0 "$INSTDIR\sv4tool.exe"
  StrCpy $R3 "sv4tool"
  Call un.Running
  StrCmp $R1 1 running not_running
running:
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(StillRunning)" /SD IDCANCEL IDRETRY check_running
  SetErrorLevel 2
  Abort "$(NothingRemoved)"
not_running:
  ; The folder goes last: once it is gone, so is everything else.
  DeleteRegKey HKCU "${UNINSTKEY}"
  ; Only what the installer wrote: the game's association stays.
  DeleteRegValue HKCU "${CLASSES}\.SV4\OpenWithProgids" "${PROGID}"
  DeleteRegValue HKCU "${CLASSES}\.TD4\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.SV4\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.TD4\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.SV4"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.TD4"
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  DeleteRegKey HKCU "${CLASSES}\Applications\${WINDOWEXE}"
  System::Call "${NOTIFY_ASSOCIATIONS}"
  Delete "$SMPROGRAMS\${APPNAME}.lnk"
  Delete "$INSTDIR\${WINDOWEXE}"
  Delete "$INSTDIR\sv4tool.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\README.??.txt"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only if empty: whatever the player put there stays.
  RMDir "$INSTDIR"
SectionEnd
