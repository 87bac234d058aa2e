; The Windows installer of Quorrel: a per-user install (no administrator
; rights) into the user's programs folder, a Start-menu entry and an
; uninstaller that takes everything it put there away again.
;   makensis -DVERSION=x.y.z -DSOURCE=<folder of the program> -DOUTFILE=<setup.exe> installer.nsi
Unicode true
RequestExecutionLevel user
SetCompressor /SOLID lzma

Name "Quorrel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quorrel"
InstallDirRegKey HKCU "Software\Quorrel" "InstallDir"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorrel"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Quorrel"
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Quorrel"
  CreateShortcut "$SMPROGRAMS\Quorrel\Quorrel.lnk" "$INSTDIR\quorrel.exe" "" "$INSTDIR\quorrel.exe" 0
  CreateShortcut "$SMPROGRAMS\Quorrel\Uninstall Quorrel.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "Software\Quorrel" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quorrel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Quorrel developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorrel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The player's best results and settings in %APPDATA%\Quorrel stay: they are
; the player's, not the program's.
Section "Uninstall"
  Delete "$SMPROGRAMS\Quorrel\Quorrel.lnk"
  Delete "$SMPROGRAMS\Quorrel\Uninstall Quorrel.lnk"
  RMDir "$SMPROGRAMS\Quorrel"
  RMDir /r "$INSTDIR\data"
  Delete "$INSTDIR\*.exe"
  Delete "$INSTDIR\*.dll"
  Delete "$INSTDIR\shot*.tga"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Quorrel"
SectionEnd
