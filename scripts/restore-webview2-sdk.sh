#!/usr/bin/env bash
# Restores Microsoft's WebView2 SDK (NuGet package Microsoft.Web.WebView2, at
# the version pinned in cmake/webview2-sdk/webview2-sdk.csproj) into
# build/webview2-sdk/packages with the .NET SDK's NuGet client, checks the
# package against the pinned SHA-512, and prints the SDK folder.
# Usage: restore-webview2-sdk.sh [BUILD_FOLDER]   (default: build/webview2-sdk)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
project=$root/cmake/webview2-sdk/webview2-sdk.csproj
work=${1:-$root/build/webview2-sdk}

# NuGet's own digest of the .nupkg (base64 SHA-512), as checked here. In
# hexadecimal (as certutil prints it on Windows): 70e6a256a3f7066407327c46a59cc034
# cdb6b545e0c9cae2b322478c818dcc868cb26f225e3ecac7e71e620f916d8c09b734f4d3da9f7054e872f54b63e7a433
pinned_version=1.0.4314.35
pinned_sha512=cOaiVqP3BmQHMnxGpZzANM22tUXgycrisyJHjIGNzIaMsm8iXj7Kx+ceYg+RbYwJtzT009qfcFTocvVLY+ekMw==

version=$(sed -n 's/.*Include="Microsoft.Web.WebView2" Version="\([^"]*\)".*/\1/p' "$project")
if [ "$version" != "$pinned_version" ]; then
  echo "restore-webview2-sdk.sh: $project asks for $version, the pinned SHA-512 is of $pinned_version" >&2
  exit 1
fi
package=$work/packages/microsoft.web.webview2/$version
nupkg=$package/microsoft.web.webview2.$version.nupkg

if [ ! -f "$nupkg" ]; then
  if ! command -v dotnet >/dev/null 2>&1; then
    echo "restore-webview2-sdk.sh: dotnet not found: install the .NET SDK 8 or newer (package dotnet-sdk-8.0 or later), its NuGet client restores the WebView2 SDK" >&2
    exit 1
  fi
  mkdir -p "$work/project"
  cp "$project" "$work/project/"
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
    dotnet restore "$work/project/$(basename "$project")" --packages "$work/packages" >&2
fi

actual=$(openssl dgst -sha512 -binary "$nupkg" | base64 -w0)
if [ "$actual" != "$pinned_sha512" ]; then
  echo "restore-webview2-sdk.sh: $nupkg has SHA-512 $actual, expected $pinned_sha512" >&2
  exit 1
fi
for file in build/native/include/WebView2.h build/native/x64/WebView2Loader.dll \
            build/native/x64/WebView2Loader.dll.lib LICENSE.txt; do
  if [ ! -f "$package/$file" ]; then
    echo "restore-webview2-sdk.sh: $package lacks $file" >&2
    exit 1
  fi
done
echo "$package"
