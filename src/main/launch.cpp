// The launch sequence: assemble the application, produce its context on a
// thread with a large stack, run it, and turn how it ended into an exit
// status. Portable: it uses only the framework interface and the core.
#include "main/launch.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "shell/config.h"
#include "shell/context.h"
#include "framework/framework.h"
#include "shell/refresh.h"
#include "shell/setup.h"
#include "shell/sign_in_flag.h"

namespace velmora {
namespace {

constexpr int kFailureStatus = 101;
constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// One line on standard error; dropped when there is no such stream.
void WriteErrorLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

int Launch() {
  SignInHandoffFlag flag = MakeSignInHandoffFlag();
  framework::AppBuilder builder = framework::DefaultAppBuilder();
  builder.setup = SetupStep(flag);
  builder.window_event_handlers.push_back(WindowEventHandler(flag));

  // Written by the context-creation thread only, read after it has ended.
  std::optional<std::variant<AppContext, std::string>> produced;
  framework::Status started = framework::RunOnThreadWithStack(kContextThreadStack, [&produced] {
    try {
      produced = MakeAppContext(ShippedShellConfig(), framework::LoadDefaultWindowIcon());
    } catch (const std::exception& error) {
      produced = std::string(error.what());
    } catch (...) {
      produced = std::string("an unknown error was thrown");
    }
  });
  if (started) {
    WriteErrorLine("unable to create thread with 8MiB stack: " + started->text);
    return kFailureStatus;
  }
  if (!produced || std::holds_alternative<std::string>(*produced)) {
    if (produced) WriteErrorLine("context-creation thread aborted: " + std::get<std::string>(*produced));
    WriteErrorLine("creating the generated application context failed");
    return kFailureStatus;
  }

  framework::RunEnd end =
      framework::BuildAndRun(std::move(builder), std::move(std::get<AppContext>(*produced)));
  return std::visit(
      [](auto& how) -> int {
        using How = std::decay_t<decltype(how)>;
        if constexpr (std::is_same_v<How, framework::BuildFailed>) {
          WriteErrorLine("Velmora desktop runtime failed: " + how.error.text);
          return kFailureStatus;
        } else if constexpr (std::is_same_v<How, framework::SetupFailed>) {
          WriteErrorLine("Failed to setup app: error encountered during setup hook: " + how.error.text);
          return kFailureStatus;
        } else {
          return 0;
        }
      },
      end);
}

}  // namespace velmora
