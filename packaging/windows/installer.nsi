; The Windows installer: the program's folder under Program Files, a Start-menu entry,
; the entry in Settings' list of installed programs, and an uninstaller that removes
; exactly what was installed. /S installs (and the uninstaller uninstalls) silently.
;
; makensis -DVERSION=1.0.0 -DSTAGE=folder -DICON=program.ico -DFILES=install.nsh -DUNFILES=uninstall.nsh -DOUTFILE=setup.exe installer.nsi
; STAGE holds the program's folder as it is installed; FILES lists its folders and
; files, UNFILES the same the other way round (both written by scripts/package-windows).

; A 64-bit installer: the program is 64-bit only, and Wine without its 32-bit part runs it too.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "x64.nsh"
!include "LogicLib.nsh"

!define PRODUCT "2級電気工事施工管理技術検定試験 過去問題採点"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\kakomon-saiten"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\kakomon-saiten"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "kakomon-saiten ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "FileDescription" "${PRODUCT} セットアップ"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\kakomon-saiten.exe"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

!macro InstallFile path
  File "/oname=${path}" "${STAGE}\${path}"
!macroend
!macro InstallFolder path
  CreateDirectory "$INSTDIR\${path}"
!macroend
!macro RemoveFile path
  Delete "$INSTDIR\${path}"
!macroend
!macro RemoveFolder path
  RMDir "$INSTDIR\${path}"
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "このプログラムは 64 ビット版の Windows で動作します。"
    Abort
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  !define FILE "!insertmacro InstallFile"
  !define FOLDER "!insertmacro InstallFolder"
  !include "${FILES}"
  !undef FILE
  !undef FOLDER
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\kakomon-saiten.exe" "" "$INSTDIR\kakomon-saiten.exe" 0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kakomon-saiten.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Kakomon Saiten developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: a folder chosen for the program that holds other
; files keeps them, and so the folder.
Section "Uninstall"
  Delete "${SHORTCUT}"
  !define FILE "!insertmacro RemoveFile"
  !define FOLDER "!insertmacro RemoveFolder"
  !include "${UNFILES}"
  !undef FILE
  !undef FOLDER
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The uninstaller runs as a copy of itself in a folder of the temporary folder, which
  ; Windows deletes at the next restart; its folder goes after it.
  ${If} "$EXEDIR" != "$INSTDIR"
    RMDir /REBOOTOK "$EXEDIR"
  ${EndIf}
SectionEnd
