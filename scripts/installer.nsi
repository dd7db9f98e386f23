; The Windows installer of ZARN, for one user and without administrator rights.
; It puts zarn.exe and its uninstaller into $LOCALAPPDATA\Programs\ZARN (or the
; folder given with /D=), a "ZARN" entry into the user's Start menu and, when
; asked, a "ZARN" shortcut on the Desktop: a component of the interactive
; installer, ticked at first; for a silent install (/S) the switch /DESKTOP.
;
; ZARN may keep its data in the program's folder ("ZARN Data.zarn", "ZARN.log",
; "ZARN Folder.json", "ZARN Admin.json", the folders "ZARN DATA", "BACKUP",
; "FEED STORE"). Neither an update nor the uninstaller touches any of it: both
; write or delete only the files named here, and the uninstaller removes the
; folder only when it is empty.
;
; Made by scripts/windows.sh package, as
;   makensis -DAPP_DIR=<folder of zarn.exe and zarn_version.nsh> -DOUT_FILE=<installer> installer.nsi

; 64-bit, as the program is: it also runs under a wine without 32-bit support.
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef APP_DIR | OUT_FILE
  !error "installer.nsi needs -DAPP_DIR=<folder of zarn.exe> and -DOUT_FILE=<installer>"
!endif
; ZARN_VERSION (1.2.3) and ZARN_VERSION4 (1.2.3.0), written by the build.
!include "${APP_DIR}/zarn_version.nsh"

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZARN"
; Set in the uninstall key when this installer made the Desktop shortcut, so
; that the uninstaller removes it and no shortcut of the user's own.
!define DESKTOP_VALUE "DesktopShortcut"

Name "ZARN"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\ZARN"
; An update goes where the last installation went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "ZARN ${ZARN_VERSION}"
; $0 is the file's path.
FileErrorText "ZARN Setup could not write $0.$\r$\n$\r$\nIf ZARN is open, close it and click Retry."

VIProductVersion "${ZARN_VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "ZARN"
VIAddVersionKey /LANG=1033 "FileDescription" "ZARN Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${ZARN_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${ZARN_VERSION}"
; Empty, but present: makensis warns without it.
VIAddVersionKey /LANG=1033 "LegalCopyright" ""

; Relative paths are from this script's folder.
!define MUI_ICON "../app/zarn.ico"
!define MUI_UNICON "../app/zarn.ico"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\zarn.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ZARN"

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "ZARN" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${APP_DIR}/zarn.exe"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; The working folder of a shortcut is the output path, the program's folder.
  CreateShortcut "$SMPROGRAMS\ZARN.lnk" "$INSTDIR\zarn.exe" "" "$INSTDIR\zarn.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "ZARN"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${ZARN_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zarn.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB: the program alone, whatever data lies beside it.
  SectionGetSize ${SecProgram} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Desktop shortcut" SecDesktop
  SetOutPath "$INSTDIR"
  CreateShortcut "$DESKTOP\ZARN.lnk" "$INSTDIR\zarn.exe" "" "$INSTDIR\zarn.exe" 0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "${DESKTOP_VALUE}" 1
SectionEnd

Function .onInit
  SetShellVarContext current
  ; Interactive: the component starts ticked. Silent: only with /DESKTOP.
  ${If} ${Silent}
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/DESKTOP" $R1
    ${If} ${Errors}
      !insertmacro UnselectSection ${SecDesktop}
    ${EndIf}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Uninstall"
  ; A running program cannot be deleted; stop before anything is removed.
  ClearErrors
  Delete "$INSTDIR\zarn.exe"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONEXCLAMATION "ZARN is open. Please close ZARN, then uninstall it again." /SD IDOK
    Abort
  ${EndIf}
  Delete "$INSTDIR\Uninstall.exe"
  Delete "$SMPROGRAMS\ZARN.lnk"
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "${DESKTOP_VALUE}"
  ${If} $0 = 1
    Delete "$DESKTOP\ZARN.lnk"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Not recursive: the folder stays while ZARN's data is in it.
  RMDir "$INSTDIR"
SectionEnd
