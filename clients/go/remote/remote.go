// Package remote is a client of the REDeze simulator's remote protocol,
// version 1, written from docs/remote/protocol.md alone: the standard
// library, nothing else.
//
//	c, err := remote.Connect("unix:/tmp/redeze.sock", "my-pilot", "")
//	for {
//		m, err := c.Next()
//		if m.Kind == remote.KindObservation {
//			err = c.Command(m.Observation, steering, throttle)
//		} else if m.Kind != remote.KindRestart {
//			break
//		}
//	}
//	c.Close()
//
// Units: mm, mm/s, ms, degrees; commands in [-1, 1] (steering > 0 turns
// right, throttle < 0 brakes). Little-endian on the wire.
package remote

import (
	"bufio"
	"encoding/binary"
	"encoding/json"
	"errors"
	"fmt"
	"io"
	"math"
	"net"
	"strings"
	"time"
)

// Message types: the header's second u32.
const (
	typeJoin        = 1
	typeWelcome     = 2
	typeRefuse      = 3
	typeRestart     = 4
	typeObservation = 5
	typeCommand     = 6
	typeReset       = 7
	typeEnd         = 8
	typeGoodbye     = 9
)

// Version is the protocol version this client speaks.
const Version = 1

// Bits of Observation.Flags.
const (
	FlagAutopilotOn  = 1 << 0
	FlagContact      = 1 << 1
	FlagLastLapValid = 1 << 2
	FlagTiming       = 1 << 3
	FlagCarContact   = 1 << 4
)

// Kind says what Next received.
type Kind int

const (
	KindObservation Kind = iota
	KindRestart
	KindEnd
	KindGoodbye
)

// Observation is the input of one frame and the state the previous frame left.
type Observation struct {
	Frame, TimeMs, Episode, Flags, AppliedFrame, Laps, LapElapsedMs, Contacts uint32
	Speed, UserSteering, UserThrottle                                         float32 // mm/s, [-1, 1]
	X, Z, HeadingDeg                                                          float32 // world mm, degrees
	Acceleration, YawRate                                                     float32 // mm/s^2, rad/s
	LastLapS, BestLapS                                                        float32
	ProgressMm, LateralMm, DistanceMm, LapProgressMm                          float64
	// The rangefinders, mm, 0 = no echo, found by name in the welcome.
	Left, Right, Front, Top float32
	// Every sensor's raw bytes by name, as the welcome lays them out.
	Sensors map[string][]byte
}

// Restart begins an episode.
type Restart struct {
	Frame, TimeMs, Episode, Seed uint32
}

// Message is what Next returns.
type Message struct {
	Kind        Kind
	Observation Observation // KindObservation; KindEnd: the state the last frame left (HasObservation)
	Restart     Restart
	// KindEnd: the end's JSON, and whether an observation came with it.
	End            map[string]interface{}
	HasObservation bool
}

// Sensor is one entry of the welcome's sensors.
type Sensor struct {
	Name   string `json:"name"`
	Type   string `json:"type"`
	Offset uint32 `json:"offset"`
	Format string `json:"format"`
	Count  uint32 `json:"count"`
	Unit   string `json:"unit"`
}

// Welcome is the server's answer to the join (the keys this client uses).
type Welcome struct {
	Protocol        string   `json:"protocol"`
	Version         int      `json:"version"`
	Car             int      `json:"car"`
	Cars            int      `json:"cars"`
	Mode            string   `json:"mode"`
	FrameMs         uint32   `json:"frame_ms"`
	Seed            uint32   `json:"seed"`
	Resets          bool     `json:"resets"`
	MaxMessageBytes uint32   `json:"max_message_bytes"`
	Sensors         []Sensor `json:"sensors"`
	Observation     struct {
		Bytes         uint32 `json:"bytes"`
		SensorsOffset uint32 `json:"sensors_offset"`
	} `json:"observation"`
	// The whole welcome, for keys this struct does not name.
	Raw map[string]interface{} `json:"-"`
}

// Client is one car's connection.
type Client struct {
	conn    net.Conn
	reader  *bufio.Reader
	Welcome Welcome
	Timeout time.Duration // longest wait for a message; 0: forever
	ranges  [4]uint32
}

var sizes = map[string]uint32{"f32": 4, "f64": 8, "u32": 4, "u8": 1}

// Connect dials "unix:PATH" or "tcp:HOST:PORT" and joins (token "" for none).
func Connect(address, client, token string) (*Client, error) {
	var conn net.Conn
	var err error
	switch {
	case strings.HasPrefix(address, "unix:") && len(address) > 5:
		conn, err = net.Dial("unix", address[5:])
	case strings.HasPrefix(address, "tcp:"):
		conn, err = net.Dial("tcp", address[4:])
	default:
		return nil, fmt.Errorf("%q is not unix:PATH nor tcp:HOST:PORT", address)
	}
	if err != nil {
		return nil, err
	}
	if tcp, ok := conn.(*net.TCPConn); ok {
		tcp.SetNoDelay(true)
	}
	c, err := Attach(conn, client, token)
	if err != nil {
		conn.Close()
	}
	return c, err
}

// Attach joins over an already connected stream (a socket handed over).
func Attach(conn net.Conn, client, token string) (*Client, error) {
	c := &Client{conn: conn, reader: bufio.NewReaderSize(conn, 1<<16)}
	join := map[string]interface{}{"protocol": "redeze-remote", "version": Version, "client": client}
	if token != "" {
		join["token"] = token
	}
	body, _ := json.Marshal(join)
	if err := c.send(typeJoin, body); err != nil {
		return nil, err
	}
	kind, body, err := c.receive(1 << 20)
	if err != nil {
		return nil, err
	}
	switch kind {
	case typeRefuse:
		return nil, fmt.Errorf("the simulator refused the join: %s", string(body))
	case typeWelcome:
	default:
		return nil, fmt.Errorf("the simulator answered the join with message type %d", kind)
	}
	if err := json.Unmarshal(body, &c.Welcome); err != nil {
		return nil, fmt.Errorf("the welcome is not JSON: %v", err)
	}
	json.Unmarshal(body, &c.Welcome.Raw)
	if c.Welcome.Version != Version {
		return nil, fmt.Errorf("the simulator speaks version %d", c.Welcome.Version)
	}
	for i, name := range []string{"left", "right", "front", "top"} {
		found := false
		for _, s := range c.Welcome.Sensors {
			if s.Name == name && s.Format == "f32" && s.Offset+4 <= c.Welcome.Observation.Bytes {
				c.ranges[i] = s.Offset
				found = true
			}
		}
		if !found {
			return nil, fmt.Errorf("the welcome has no rangefinder %q", name)
		}
	}
	return c, nil
}

func (c *Client) send(kind uint32, body []byte) error {
	message := make([]byte, 8+len(body))
	binary.LittleEndian.PutUint32(message, uint32(len(body)))
	binary.LittleEndian.PutUint32(message[4:], kind)
	copy(message[8:], body)
	_, err := c.conn.Write(message)
	return err
}

func (c *Client) receive(limit uint32) (uint32, []byte, error) {
	if c.Timeout > 0 {
		c.conn.SetReadDeadline(time.Now().Add(c.Timeout))
	}
	var header [8]byte
	if _, err := io.ReadFull(c.reader, header[:]); err != nil {
		if errors.Is(err, io.EOF) {
			return 0, nil, errors.New("the simulator closed the connection")
		}
		return 0, nil, err
	}
	size := binary.LittleEndian.Uint32(header[:])
	kind := binary.LittleEndian.Uint32(header[4:])
	if size > limit {
		return 0, nil, fmt.Errorf("the simulator announced a message of %d bytes", size)
	}
	body := make([]byte, size)
	if _, err := io.ReadFull(c.reader, body); err != nil {
		return 0, nil, err
	}
	return kind, body, nil
}

func f32(b []byte) float32 { return math.Float32frombits(binary.LittleEndian.Uint32(b)) }
func f64(b []byte) float64 { return math.Float64frombits(binary.LittleEndian.Uint64(b)) }

func (c *Client) observation(b []byte) (Observation, error) {
	var o Observation
	if uint32(len(b)) < c.Welcome.Observation.Bytes || len(b) < 104 {
		return o, fmt.Errorf("an observation of %d bytes", len(b))
	}
	u := func(at int) uint32 { return binary.LittleEndian.Uint32(b[at:]) }
	o.Frame, o.TimeMs, o.Episode, o.Flags = u(0), u(4), u(8), u(12)
	o.AppliedFrame, o.Laps, o.LapElapsedMs, o.Contacts = u(16), u(20), u(24), u(28)
	o.Speed, o.UserSteering, o.UserThrottle = f32(b[32:]), f32(b[36:]), f32(b[40:])
	o.X, o.Z, o.HeadingDeg = f32(b[44:]), f32(b[48:]), f32(b[52:])
	o.Acceleration, o.YawRate = f32(b[56:]), f32(b[60:])
	o.LastLapS, o.BestLapS = f32(b[64:]), f32(b[68:])
	o.ProgressMm, o.LateralMm, o.DistanceMm, o.LapProgressMm = f64(b[72:]), f64(b[80:]), f64(b[88:]), f64(b[96:])
	o.Left, o.Right, o.Front, o.Top = f32(b[c.ranges[0]:]), f32(b[c.ranges[1]:]), f32(b[c.ranges[2]:]), f32(b[c.ranges[3]:])
	o.Sensors = make(map[string][]byte, len(c.Welcome.Sensors))
	for _, s := range c.Welcome.Sensors {
		end := s.Offset + s.Count*sizes[s.Format]
		if end <= uint32(len(b)) {
			o.Sensors[s.Name] = b[s.Offset:end]
		}
	}
	return o, nil
}

// Next waits for the next message from the simulator.
func (c *Client) Next() (Message, error) {
	kind, body, err := c.receive(c.Welcome.MaxMessageBytes)
	if err != nil {
		return Message{}, err
	}
	switch kind {
	case typeObservation:
		o, err := c.observation(body)
		return Message{Kind: KindObservation, Observation: o}, err
	case typeRestart:
		if len(body) != 16 {
			return Message{}, errors.New("a restart is not 16 bytes")
		}
		u := func(at int) uint32 { return binary.LittleEndian.Uint32(body[at:]) }
		return Message{Kind: KindRestart, Restart: Restart{u(0), u(4), u(8), u(12)}}, nil
	case typeEnd:
		if len(body) < 4 {
			return Message{}, errors.New("an end of fewer than 4 bytes")
		}
		n := binary.LittleEndian.Uint32(body)
		if n > uint32(len(body)-4) {
			return Message{}, errors.New("an end announces more than it holds")
		}
		m := Message{Kind: KindEnd, HasObservation: n > 0}
		if n > 0 {
			if m.Observation, err = c.observation(body[4 : 4+n]); err != nil {
				return m, err
			}
		}
		err = json.Unmarshal(body[4+n:], &m.End)
		return m, err
	case typeGoodbye:
		return Message{Kind: KindGoodbye}, nil
	}
	return Message{}, fmt.Errorf("the simulator sent message type %d", kind)
}

// Command sends the commands for the observation's frame.
func (c *Client) Command(o Observation, steering, throttle float32) error {
	var body [16]byte
	binary.LittleEndian.PutUint32(body[0:], o.Frame)
	binary.LittleEndian.PutUint32(body[4:], o.TimeMs)
	binary.LittleEndian.PutUint32(body[8:], math.Float32bits(steering))
	binary.LittleEndian.PutUint32(body[12:], math.Float32bits(throttle))
	return c.send(typeCommand, body[:])
}

// Reset asks for a new episode (when the welcome's Resets is true) in
// answer to o, the latest observation or the end's, with a new seed when
// hasSeed.
func (c *Client) Reset(o Observation, hasSeed bool, seed uint32) error {
	var body [16]byte
	binary.LittleEndian.PutUint32(body[0:], o.Frame)
	binary.LittleEndian.PutUint32(body[4:], o.TimeMs)
	if hasSeed {
		binary.LittleEndian.PutUint32(body[8:], 1)
		binary.LittleEndian.PutUint32(body[12:], seed)
	}
	return c.send(typeReset, body[:])
}

// Close says goodbye and closes the connection.
func (c *Client) Close() error {
	c.send(typeGoodbye, nil)
	return c.conn.Close()
}

// BasicLaw is the built-in autopilot's law (the protocol document's
// "Checking a client"), every step rounded to float32: Go may fuse a
// multiply and an add, which the explicit conversions prevent.
func BasicLaw(left, right, speed float32) (steering, throttle float32) {
	var d float32
	switch {
	case left == 0:
		d = float32(right - 6000)
	case right == 0:
		d = float32(6000 - left)
	case left > 0 && right > 0:
		d = float32(right - left)
	default:
		d = 0
	}
	gain := float32(-0.002)
	c := float32(float32(0-d) * gain)
	var v float32
	switch {
	case c > 1:
		steering, v = 1, float32(6500.0-0.95*3000.0)
	case c < -1:
		steering, v = -1, float32(6500.0-0.95*3000.0)
	default:
		steering = c
		e := math.Abs(float64(c)) - 0.05
		if e > 0 {
			v = float32(6500.0 - e*3000.0)
		} else {
			v = 6500
		}
	}
	throttle = float32(float32(v-speed) * float32(0.005))
	if throttle > 1 {
		throttle = 1
	} else if throttle < -1 {
		throttle = -1
	}
	return steering, throttle
}
