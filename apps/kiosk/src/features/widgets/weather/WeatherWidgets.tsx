// The three weather widgets: today by the hour, the next days and the day's advice. The core
// chooses the hours, days and hints; these only draw them.
import type { WeatherAdviceItem, WeatherDay, WeatherField, WeatherHour } from "@pellora/contracts";
import {
  Droplets,
  Eye,
  Leaf,
  type LucideIcon,
  Moon,
  Sun,
  Thermometer,
  TriangleAlert,
  Umbrella,
  Wind,
} from "lucide-react";
import type { ReactNode } from "react";

import type { WidgetComponentProps } from "../types";
import { WeatherConditionIcon } from "./WeatherConditionIcon";
import { dayLabel, hourMinute, locationLabel, precipitationAmount, visibilityText, wholeValue } from "./weatherFormat";

const Loading = ({ text }: { text: string }) => <p className="m-0 text-base text-slate-500">{text}</p>;

function Attribution({ text }: { text: string }) {
  return <p className="m-0 truncate text-xs text-slate-400">{text}</p>;
}

function Measure({ icon: Icon, children }: { icon?: LucideIcon; children: ReactNode }) {
  return (
    <span className="flex items-center gap-1 text-sm text-slate-600">
      {Icon && <Icon aria-hidden="true" className="size-4 shrink-0 text-slate-400" />}
      {children}
    </span>
  );
}

function HourSlot({ hour, fields }: { hour: WeatherHour; fields: ReadonlySet<WeatherField> }) {
  const time = hourMinute(hour.time);
  return (
    <li
      className="flex min-w-24 shrink-0 flex-col items-center gap-1 rounded-2xl bg-sky-50 px-3 py-2"
      data-testid={`weather-hourly-slot-${time}`}
    >
      <span className="text-sm font-semibold text-slate-700">{time}</span>
      <WeatherConditionIcon conditionKey={hour.condition.key} className="size-8 text-sky-700" />
      {fields.has("temperature") && (
        <span className="text-xl font-bold text-slate-900">{wholeValue(hour.temperature)} Grad</span>
      )}
      {fields.has("apparentTemperature") && (
        <Measure icon={Thermometer}>gef. {wholeValue(hour.apparentTemperature)} Grad</Measure>
      )}
      {fields.has("rain") && (
        <Measure icon={Umbrella}>{precipitationAmount(hour.rain ?? hour.precipitation)} mm</Measure>
      )}
      {fields.has("snowfall") && <Measure>{wholeValue(hour.snowfall)} cm Schnee</Measure>}
      {fields.has("precipitationProbability") && hour.precipitationProbability !== null && (
        <Measure icon={Droplets}>{wholeValue(hour.precipitationProbability)}%</Measure>
      )}
      {fields.has("uvIndex") && hour.uvIndex !== null && <Measure icon={Sun}>UV {wholeValue(hour.uvIndex)}</Measure>}
      {fields.has("visibility") && <Measure icon={Eye}>{visibilityText(hour.visibility)}</Measure>}
      {fields.has("wind") && <Measure icon={Wind}>{wholeValue(hour.windSpeed)} km/h</Measure>}
      {fields.has("cloudCover") && hour.cloudCover !== null && <Measure>{wholeValue(hour.cloudCover)}% Wolken</Measure>}
    </li>
  );
}

export function WeatherTodayWidget({ widget }: WidgetComponentProps<"weather.today-hourly">) {
  const data = widget.renderData;
  if (!data) return <Loading text="Wetterdaten werden geladen." />;
  const fields = new Set(widget.settings.fields);
  const current = data.current;
  return (
    <div
      className="flex h-full min-h-0 flex-col gap-3 overflow-y-auto [&>*]:shrink-0"
      data-testid={`weather-today-${widget.id}`}
    >
      <div className="flex items-center gap-4">
        <WeatherConditionIcon conditionKey={current?.condition.key} className="size-14 shrink-0 text-amber-500" />
        <div className="min-w-0">
          <p className="m-0 truncate text-base font-semibold text-slate-600">{locationLabel(data.location)}</p>
          <p className="m-0 text-3xl font-bold text-slate-900">{wholeValue(current?.temperature)} Grad</p>
          <p className="m-0 truncate text-base text-slate-600">{current?.condition.label ?? ""}</p>
        </div>
      </div>
      <ul className="m-0 flex shrink-0 list-none gap-2 overflow-x-auto p-0 pb-1" data-testid="weather-hourly-row">
        {data.todayHourly.map((hour) => (
          <HourSlot key={hour.time} hour={hour} fields={fields} />
        ))}
      </ul>
      <Attribution text={data.attribution} />
    </div>
  );
}

function DayCard({ day, fields }: { day: WeatherDay; fields: ReadonlySet<WeatherField> }) {
  return (
    <li
      className="flex w-36 min-w-36 shrink-0 flex-col gap-1 rounded-2xl bg-sky-50 px-3 py-2"
      data-testid={`weather-day-${day.date}`}
    >
      <span className="text-base font-semibold text-slate-800">{dayLabel(day.date)}</span>
      <WeatherConditionIcon conditionKey={day.condition.key} className="size-9 text-sky-700" />
      <span className="truncate text-sm text-slate-600" title={day.condition.label}>
        {day.condition.label}
      </span>
      {fields.has("temperature") && (
        <span className="text-lg font-bold text-slate-900">
          {wholeValue(day.temperatureMin)} / {wholeValue(day.temperatureMax)} Grad
        </span>
      )}
      {fields.has("rain") && <Measure icon={Umbrella}>{wholeValue(day.rainSum)} mm</Measure>}
      {fields.has("precipitationProbability") && (
        <Measure icon={Droplets}>{wholeValue(day.precipitationProbabilityMax)}%</Measure>
      )}
      {fields.has("uvIndex") && <Measure icon={Sun}>UV {wholeValue(day.uvIndexMax)}</Measure>}
      {fields.has("wind") && <Measure icon={Wind}>{wholeValue(day.windSpeedMax)} km/h</Measure>}
    </li>
  );
}

export function WeatherForecastWidget({ widget }: WidgetComponentProps<"weather.multi-day">) {
  const data = widget.renderData;
  if (!data) return <Loading text="Wetterdaten werden geladen." />;
  const fields = new Set(widget.settings.fields);
  return (
    <div
      className="flex h-full min-h-0 flex-col gap-3 overflow-y-auto [&>*]:shrink-0"
      data-testid={`weather-forecast-${widget.id}`}
    >
      <p className="m-0 truncate text-base font-semibold text-slate-600">{locationLabel(data.location)}</p>
      <ul className="m-0 flex shrink-0 list-none gap-2 overflow-x-auto p-0 pb-1">
        {data.nextDays.map((day) => (
          <DayCard key={day.date} day={day} fields={fields} />
        ))}
      </ul>
      <Attribution text={data.attribution} />
    </div>
  );
}

const ADVICE_ICONS: Partial<Record<WeatherAdviceItem["kind"], LucideIcon>> = {
  umbrella: Umbrella,
  rain: Umbrella,
  uv: Sun,
  sunset: Sun,
  moon: Moon,
  airQuality: Wind,
  pollen: Leaf,
};

const SEVERITY_STYLES: Record<string, string> = {
  ALERT: "border-red-200 bg-red-50 text-red-900",
  WATCH: "border-amber-200 bg-amber-50 text-amber-900",
  GOOD: "border-emerald-200 bg-emerald-50 text-emerald-900",
};
const INFO_STYLE = "border-sky-200 bg-sky-50 text-sky-900";

export const adviceIcon = (kind: string): LucideIcon =>
  ADVICE_ICONS[kind as WeatherAdviceItem["kind"]] ?? TriangleAlert;
export const adviceStyle = (severity: string) => SEVERITY_STYLES[severity] ?? INFO_STYLE;

export function WeatherDailyAdviceWidget({ widget }: WidgetComponentProps<"weather.daily-advice">) {
  const data = widget.renderData;
  if (!data) return <Loading text="Tageshinweise werden geladen." />;
  return (
    <div
      className="flex h-full min-h-0 flex-col gap-3 overflow-y-auto [&>*]:shrink-0"
      data-testid={`weather-advice-${widget.id}`}
    >
      <p className="m-0 truncate text-base font-semibold text-slate-600">
        {`${locationLabel(data.location)} - ${dayLabel(data.targetDate)}`}
      </p>
      {data.items.length === 0 ? (
        <p className="m-0 text-base text-slate-500">Keine Hinweise für diese Auswahl.</p>
      ) : (
        <ul className="m-0 grid min-h-0 list-none grid-cols-1 gap-2 overflow-y-auto p-0 md:grid-cols-2">
          {data.items.map((item, index) => {
            const Icon = adviceIcon(item.kind);
            return (
              <li
                key={`${item.kind}-${index}`}
                className={`flex items-start gap-3 rounded-2xl border px-3 py-2 ${adviceStyle(item.severity)}`}
                data-severity={item.severity}
              >
                <Icon aria-hidden="true" className="mt-0.5 size-6 shrink-0" />
                <div className="min-w-0">
                  <p className="m-0 text-base font-bold">{item.title}</p>
                  {item.detail && <p className="m-0 text-sm">{item.detail}</p>}
                </div>
              </li>
            );
          })}
        </ul>
      )}
      {data.sources.length > 0 && <p className="m-0 text-xs text-slate-400">{data.sources.join(" · ")}</p>}
    </div>
  );
}
