#include "shell/texts.h"

namespace velmora {

const framework::WindowTexts& ShellWindowTexts() {
  static const framework::WindowTexts texts{
      .language = "fa",
      .direction = "rtl",
      .digits = "۰۱۲۳۴۵۶۷۸۹",
      .product_name = "ولمورا",
      .product_name_latin = "Velmora",
      .open_folder = "باز کردن پوشه",
      .download_saved = "«{name}» در پوشهٔ بارگیری‌ها ذخیره شد.",
      .download_failed = "بارگیری «{name}» انجام نشد.",
      .download_held_back = "بارگیری دیگری که صفحه خودش آغاز کرد متوقف شد؛ برای بارگیری، روی پیوند آن بزنید.",
      .page_crashed = "صفحه از کار افتاد. برای بارگذاری دوباره F5 را بزنید.",
      .load_failed_no_network = "اتصال اینترنت برقرار نیست.",
      .load_failed_name_not_found = "نشانی سرور ولمورا پیدا نشد.",
      .load_failed_refused = "سرور ولمورا اتصال را نپذیرفت.",
      .load_failed_secure_connection = "اتصال امن با سرور ولمورا برقرار نشد.",
      .load_failed_timed_out = "سرور ولمورا به‌موقع پاسخ نداد.",
      .load_failed_other = "صفحهٔ ولمورا بارگذاری نشد.",
      .load_failed_retrying =
          "ولمورا خودش دوباره تلاش می‌کند و به‌محض برقراری اتصال، صفحه را باز می‌کند.",
      .load_failed_retry = "تلاش دوباره",
      .find_placeholder = "جستجو در صفحه",
      .find_previous = "قبلی",
      .find_next = "بعدی",
      .find_matches = "{count} مورد",
      .find_no_matches = "پیدا نشد",
      .find_close = "بستن",
  };
  return texts;
}

}  // namespace velmora
