// Reads one generic credential with the Win32 API itself and prints its members as JSON, so that
// the Wine tests can check the entry's layout as another program sees it. Prints "missing" when
// there is no such credential.
#include <windows.h>

#include <wincred.h>

#include <cstdio>
#include <string>

#include "platform/os/file.h"
#include "platform/os/json.h"
#include "platform/os/wide.h"

int wmain(int argc, wchar_t** argv) {
  using velka::platform::from_wide;
  if (argc != 2) {
    velka::platform::write_stderr_line("usage: wine_probe_credential TARGET");
    return 64;
  }
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(argv[1], CRED_TYPE_GENERIC, 0, &credential)) {
    if (GetLastError() == ERROR_NOT_FOUND) {
      velka::platform::write_stdout_line("missing");
      return 0;
    }
    velka::platform::write_stdout_line("error " + std::to_string(GetLastError()));
    return 1;
  }
  std::string blob_hex;
  for (DWORD i = 0; i < credential->CredentialBlobSize; ++i) {
    char byte[3];
    std::snprintf(byte, sizeof byte, "%02x", credential->CredentialBlob[i]);
    blob_hex += byte;
  }
  const auto text = [](const wchar_t* value) {
    return value == nullptr ? velka::platform::Json(nullptr)
                            : velka::platform::Json(from_wide(value));
  };
  velka::platform::Json out = {
      {"flags", credential->Flags},
      {"type", credential->Type},
      {"target_name", text(credential->TargetName)},
      {"user_name", text(credential->UserName)},
      {"target_alias", text(credential->TargetAlias)},
      {"comment", text(credential->Comment)},
      {"persist", credential->Persist},
      {"attribute_count", credential->AttributeCount},
      {"blob_size", credential->CredentialBlobSize},
      {"blob_hex", blob_hex},
  };
  CredFree(credential);
  velka::platform::write_stdout_line(velka::platform::json_write(out));
  return 0;
}
