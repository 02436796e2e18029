; The Windows installer: per user, no administrator rights, no file
; association (the window program reads no command line).
; makensis -DVERSION=x -DSTAGE=<folder with the programs> -DOUTFILE=<setup.exe> -DICON=<program.ico>

Unicode true
; The default 32-bit stub does nothing under a 64-bit-only Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "FileFunc.nsh"

!define APPNAME "QMV Save Game Modifier"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QMV Save Game Modifier"
!define WINDOWEXE "qmv-save-game-modifier.exe"
!define PUBLISHER "The QMV Save Game Modifier authors"

Name "${APPNAME} ${VERSION}"
Caption "${APPNAME} ${VERSION} Setup"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${APPNAME}"
InstallDirRegKey HKCU "${UNINSTKEY}" "InstallLocation"
Icon "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "${APPNAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${APPNAME} Setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" ""

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}/README.txt"
!if /FileExists "${STAGE}/sv4tool.exe"
  File "${STAGE}/sv4tool.exe"
!endif
!if /FileExists "${STAGE}/${WINDOWEXE}"
  File "${STAGE}/${WINDOWEXE}"
  CreateShortcut "$SMPROGRAMS\${APPNAME}.lnk" "$INSTDIR\${WINDOWEXE}" "" "$INSTDIR\${WINDOWEXE}" 0
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\${WINDOWEXE}"
!endif
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayName" "${APPNAME}"
  WriteRegStr HKCU "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTKEY}" "Publisher" "${PUBLISHER}"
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

Section "Uninstall"
  SetShellVarContext current
  ; The folder goes last: once it is gone, so is everything else.
  DeleteRegKey HKCU "${UNINSTKEY}"
  Delete "$SMPROGRAMS\${APPNAME}.lnk"
  Delete "$INSTDIR\${WINDOWEXE}"
  Delete "$INSTDIR\sv4tool.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  ; Only if empty: whatever the player put there stays.
  RMDir "$INSTDIR"
SectionEnd
