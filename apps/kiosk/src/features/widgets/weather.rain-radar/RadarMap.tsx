// The radar's map view: base tiles and the radar's WMS overlay, around the location's circle
// marker. Loaded in its own chunk with the map library.
import "leaflet/dist/leaflet.css";

import { useEffect, useMemo } from "react";
import { CircleMarker, MapContainer, TileLayer, useMap, WMSTileLayer } from "react-leaflet";

import { overlayFrames } from "./radarRules";

export interface RadarMapProps {
  latitude: number;
  longitude: number;
  zoom: number;
  /** The base map's z/x/y address (the front end's tile setting), or none for the radar alone. */
  tileUrl: string | null;
  wmsUrl: string;
  layer: string;
  opacity: number;
  /** The radar's time frames; each gets its overlay once. */
  times: readonly string[];
  /** The frame shown (one of `times`, or the only one when there are none). */
  time: string | null;
}

/** Moves the map to the centre and zoom it is given and re-measures it on the next tick. */
function FollowView({ latitude, longitude, zoom }: Pick<RadarMapProps, "latitude" | "longitude" | "zoom">) {
  const map = useMap();
  useEffect(() => {
    // Without animation: a map taken off the page in the middle of one (the board re-laid out,
    // edit mode left) would still be moved by it and fail.
    map.setView([latitude, longitude], zoom, { animate: false });
    const timer = setTimeout(() => map.invalidateSize(), 0);
    return () => clearTimeout(timer);
  }, [map, latitude, longitude, zoom]);
  return null;
}

/**
 * Measures the map again whenever its box changes size (the widget grown or shrunk on the board):
 * Leaflet only follows the window's size by itself, and would leave the new area grey.
 */
function FollowSize() {
  const map = useMap();
  useEffect(() => {
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => map.invalidateSize({ pan: false }));
    observer.observe(map.getContainer());
    return () => observer.disconnect();
  }, [map]);
  return null;
}

/** One frame's overlay; its parameters stay the same object for as long as the frame stays. */
function RadarFrame({
  url,
  layer,
  time,
  opacity,
}: {
  url: string;
  layer: string;
  time: string | null;
  opacity: number;
}) {
  const params = useMemo(
    () => ({ layers: layer, format: "image/png", transparent: true, ...(time !== null ? { time } : {}) }),
    [layer, time],
  );
  return <WMSTileLayer url={url} params={params} opacity={opacity} />;
}

export function RadarMap({ latitude, longitude, zoom, tileUrl, wmsUrl, layer, opacity, times, time }: RadarMapProps) {
  return (
    <MapContainer
      center={[latitude, longitude]}
      zoom={zoom}
      zoomControl={false}
      attributionControl={false}
      // Tiles fading in would restyle every tile on each animation frame, nine hundred
      // milliseconds apart; the frames simply replace each other.
      fadeAnimation={false}
      zoomAnimation={false}
      markerZoomAnimation={false}
      className="h-full min-h-72 w-full rounded-2xl bg-slate-100"
    >
      <FollowView latitude={latitude} longitude={longitude} zoom={zoom} />
      <FollowSize />
      {tileUrl && <TileLayer url={tileUrl} />}
      {overlayFrames(times, time).map((frame) => (
        <RadarFrame
          key={`${layer}|${frame ?? ""}`}
          url={wmsUrl}
          layer={layer}
          time={frame}
          opacity={frame === time ? opacity : 0}
        />
      ))}
      <CircleMarker
        center={[latitude, longitude]}
        radius={7}
        pathOptions={{ color: "#0f172a", weight: 3, fillColor: "#38bdf8", fillOpacity: 0.9 }}
      />
    </MapContainer>
  );
}
