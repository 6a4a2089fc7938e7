@echo off
rem A stand-in for the upload script and its flash tool, for tests and the
rem demo on Windows; behaves as UploadProgram.sh beside it:
rem   UploadProgram.bat PORT IMAGE
rem FAKE_FLASH_SCENARIO: success (default), fail, noverify, slow, hang,
rem child-hang (a background "flash tool" that outlives the script).
setlocal enableextensions
if "%~2"=="" (
  echo usage: UploadProgram.bat PORT IMAGE 1>&2
  exit /b 2
)
set "scenario=%FAKE_FLASH_SCENARIO%"
if "%scenario%"=="" set "scenario=success"
if not "%scenario%"=="success" if not "%scenario%"=="fail" if not "%scenario%"=="noverify" if not "%scenario%"=="slow" if not "%scenario%"=="hang" if not "%scenario%"=="child-hang" (
  echo unknown FAKE_FLASH_SCENARIO: %scenario% 1>&2
  exit /b 2
)
if not exist "%~1" (
  echo No device found on %~1 1>&2
  exit /b 1
)
if not exist "%~2" (
  echo Failed to open %~2 1>&2
  exit /b 1
)
set "bytes=%~z2"
set /a pages=(bytes + 255) / 256
echo Atmel SMART device 0x10010005 found
echo Device       : ATSAMD21G18A
echo Erase flash
echo done in 0.1 seconds
echo Write %bytes% bytes to flash (%pages% pages)
call :bar
if "%scenario%"=="child-hang" start "" /b ping -n 100000 127.0.0.1 >nul
if "%scenario%"=="child-hang" goto hang
if "%scenario%"=="hang" goto hang
if "%scenario%"=="fail" (
  echo SAM-BA operation failed 1>&2
  exit /b 1
)
echo done in 0.5 seconds
echo Verify %bytes% bytes of flash with checksum.
call :bar
if not "%scenario%"=="noverify" echo Verify successful
echo done in 0.2 seconds
echo CPU reset.
exit /b 0

:bar
for /l %%s in (0,1,10) do call :step %%s
exit /b 0

:step
set /a percent=%1 * 10
set /a done=%1 * pages / 10
echo [progress] %percent%%% (%done%/%pages% pages)
if "%scenario%"=="slow" call :pause
exit /b 0

:pause
ping -n 2 127.0.0.1 >nul
exit /b 0

:hang
call :pause
goto hang
